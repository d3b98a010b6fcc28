#pragma once
// Stages a loaded main-screen layout for a picture: panels brought on screen, sample
// service data, request and transfer-number rows built from the layout's own row
// templates as the screen builds them, and texts set by name.
#include <string>

#include "platform/engine/scene/Node.h"

class LayoutPreview {
public:
    explicit LayoutPreview(engine::Node& root) : m_root(root) {}

    // Moves the root's child panel to (0, 0), shows it at full opacity and brings its box
    // (child tag 0) in from the parking position. False when there is no such panel.
    bool Show(const std::string& panel);
    // Sample figures on the service screen, `rows` rows in each request list and in the
    // transfer-number list, the second transfer number marked as chosen.
    void FillSample(int rows);
    // Shows request list `index` (0 pending, 1 completed) and marks its tab.
    bool ShowList(int index);
    // Sets the text of the node at `path` (a name found anywhere, then child names):
    // a text, a text field or a button's title. False when there is none.
    bool SetText(const std::string& path, const std::string& text);

private:
    void FillRequests(engine::Node& service, int rows);
    void FillTransferNumbers(int rows);

    engine::Node& m_root;
};
