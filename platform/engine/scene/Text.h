#pragma once
// Text: a label; a UTF-8 string drawn in a font at a size and colour, aligned
// horizontally inside the node's content size.
#include <string>

#include "platform/engine/scene/TextLook.h"
#include "platform/engine/scene/Widget.h"

namespace engine {

class Text : public Widget, public TextLook {
public:
    Text() = default;

    const std::string& GetString() const { return m_strText; }
    void SetString(const std::string& text) { Change(m_strText, text); }

protected:
    Text(const Text&) = default;
    void OnTextLookChanged() override { MarkChanged(); }
    std::unique_ptr<Node> CloneSelf() const override {
        return std::unique_ptr<Node>(new Text(*this));
    }

private:
    std::string m_strText;
};

}  // namespace engine
