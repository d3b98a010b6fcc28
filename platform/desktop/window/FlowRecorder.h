#pragma once
// FlowRecorder: what the user does in the window, written as a flow (--record-flow). Each
// touch becomes a tap, hold, swipe or tap-cancel line naming its control as the inspector
// does (the shortest unique path, else text=); a touch on no control (a panel's background) is a
// comment with its point. Typing into a field is one type line with the whole text when the field
// loses the focus (a clear line first when the old text was removed), a password field's text the
// variable ${PASSWORD}, never the text. A wait-visible goes before an action whose control
// was not shown half a second after the action before it (a screen that came after a
// request). The file is replaced whole after every line, so whatever ends the run, it holds
// a whole flow. UI thread only.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/window/RequestTally.h"
#include "platform/engine/geometry/Vec2.h"

namespace engine {
class Node;
class TextField;
class UiEngine;
}  // namespace engine

namespace desktop {

class FlowRecorder {
public:
    // Null with the reason in `error` when the file cannot be written.
    static std::unique_ptr<FlowRecorder> Start(const std::string& file, std::string& error);

    // A finger down at a design point; it goes on to the dispatcher after this.
    void Press(engine::UiEngine& engine, engine::Vec2 point, double now);
    // The finger lifted (`inside` the window, else cancelled), after the dispatcher had it.
    void Release(engine::UiEngine& engine, engine::Vec2 point, bool inside, double now);
    // Typing or a deletion went to the focused field.
    void Typed(engine::UiEngine& engine);
    void Background(double now);
    void Foreground(double now);
    // Each round: the field that lost its focus is written, and what is shown noted.
    void Poll(engine::UiEngine& engine, double now);
    // The inspector's keys: an expectation of what `node` shows (expect-text NODE TEXT for
    // a text, expect-bright NODE for a control without one, wait-visible otherwise), or of
    // the screen (expect-screenshot with the next free name). The line added, "" for a node
    // that nothing names.
    std::string ExpectNode(engine::UiEngine& engine, engine::Node& node);
    std::string ExpectScreenshot();
    // The development server whose control channel is `socket` is asked, as each action
    // settles, which requests reached it; they follow the action as "# expect-request OP"
    // comments the tester may keep.
    void WatchRequests(const std::string& socket);
    // What is still open is written; false with the reason when the file could not be.
    bool Finish(std::string& error);

    const std::string& File() const { return m_file; }
    // The flow's lines so far, for the inspector's strip and tests.
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    explicit FlowRecorder(std::string file) : m_file(std::move(file)) {}

    struct Touch {
        bool down = false;
        engine::Vec2 start;
        double startedAt = 0;
        std::string node;      // the control's name in a line; "" for none
        std::string what;      // what it is, for the comment of an unnamed one
        bool control = false;  // a control took it
        bool shown = true;     // it was shown when the screen last settled
    };
    // The field that has the focus: its name and text when it got it.
    struct Field {
        const engine::TextField* field = nullptr;  // compared with the focus, never read
        std::string node;
        std::string before, now;
        bool password = false;
        bool shown = true;
    };

    std::string Name(engine::UiEngine& engine, engine::Node& node) const;
    void CloseField();
    // Notes the nodes shown now: a later action on one that is not needs a wait.
    void Settle(engine::UiEngine& engine);
    void AddAction(const std::string& line, bool shown, const std::string& node, double now);
    // The requests that reached the server since the last look, as comments.
    void NoteRequests();
    void Write();

    std::string m_file;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_needs;  // the variables the flow needs, with what for
    Touch m_touch;
    Field m_field;
    std::set<const engine::Node*> m_shown;     // compared, never read
    double m_settleAt = 0;                     // when to note them; < 0 once noted
    int m_screenshots = 0;                     // expect-screenshot names used: screen-1 ...
    std::string m_error;                       // the first write that failed
    std::unique_ptr<RequestTally> m_requests;  // null without a server to ask
};

}  // namespace desktop
