/*
 * Turns what a person does in the window into the lines of a flow script. Press remembers a touch
 * and Release decides what it was; a tap into a text field stays open in m_field until CloseField
 * can write the typing as one line. AddAction appends the line and sets a settling time, after
 * which Poll has Settle record which nodes are shown, and a control missing from that record gets
 * a wait before its next action. Poll therefore has to be called regularly, with the same clock as
 * the touches, and Finish at the end to write a field still open.
 */
#include "platform/desktop/window/FlowRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/desktop/script/FlowLine.h"
#include "platform/desktop/script/NodeProbe.h"
#include "platform/desktop/script/TextSelector.h"
#include "platform/desktop/window/ShortestNodePath.h"
#include "platform/engine/loop/TouchDispatcher.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/loop/View.h"
#include "platform/engine/scene/Panel.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/TextField.h"
#include "util/ReplaceFile.h"

namespace desktop {

namespace {

// A finger that moves this many design points is a swipe, not a tap.
constexpr double kSwipePoints = 24;
// A finger held this long is a hold.
constexpr double kHoldSeconds = 0.6;
// What is shown this long after an action is what the next one needs no wait for.
constexpr double kSettleSeconds = 0.5;
// The variable a password field's text stands as.
constexpr const char* kPasswordVariable = "PASSWORD";

engine::Size Screen(engine::UiEngine& engine) {
    engine::View* view = engine.GetView();
    return view ? view->GetDesignResolutionSize() : engine::Size{};
}

std::string Point(engine::Vec2 point) {
    char text[48];
    std::snprintf(text, sizeof text, "(%.0f, %.0f)", point.x, point.y);
    return text;
}

// Goes on below a node that is not shown, since each node is judged by itself. The starting node
// is not added. The pointers are kept for comparison alone, as the nodes may be gone by the time
// the set is read.
void NoteShown(const engine::Node& node, engine::Size screen,
               std::set<const engine::Node*>& shown) {
    for (const auto& child : node.GetChildren()) {
        if (IsShown(*child, screen)) shown.insert(child.get());
        NoteShown(*child, screen, shown);
    }
}

}  // namespace

std::unique_ptr<FlowRecorder> FlowRecorder::Start(const std::string& file, std::string& error) {
    std::unique_ptr<FlowRecorder> recorder(new FlowRecorder(file));
    // Writes the heading at once, so a file that cannot be written is reported before anything is
    // recorded.
    recorder->Write();
    if (!recorder->m_error.empty()) {
        error = recorder->m_error;
        return nullptr;
    }
    return recorder;
}

// A path is preferred; shown text serves when there is none, and only if looking it up leads back
// to this very node, as otherwise the flow would touch another one. An empty result means that the
// node cannot be named.
std::string FlowRecorder::Name(engine::UiEngine& engine, engine::Node& node) const {
    engine::Scene* scene = engine.GetRunningScene();
    if (!scene) return "";
    if (std::string path = ShortestNodePath(*scene, node); !path.empty()) return path;
    std::string text;
    if (!ShownText(node, text) || text.empty()) return "";
    const NodeLookup lookup = FindByShownText(*scene, text, Screen(engine));
    return lookup.outcome == NodeLookup::Outcome::kFound && lookup.node == &node ? "text=" + text
                                                                                 : "";
}

void FlowRecorder::Press(engine::UiEngine& engine, engine::Vec2 point, double now) {
    // Typing still open came before this touch, so its lines go first. An action not yet settled
    // is settled now, so that m_shown holds the screen this touch met.
    CloseField();
    if (m_settleAt >= 0) Settle(engine);
    m_touch = Touch{};
    m_touch.down = true;
    m_touch.start = point;
    m_touch.startedAt = now;
    const auto widgets = engine.GetTouchDispatcher().WidgetsAt(point);
    // A panel that swallows the touches on its background is no control a flow would tap.
    if (widgets.empty() || dynamic_cast<engine::Panel*>(widgets.front())) return;
    engine::Widget* control = widgets.front();
    m_touch.control = true;
    // Name, kind and visibility are taken at the press, because the control may have changed or
    // gone by the release.
    m_touch.node = Name(engine, *control);
    m_touch.what = KindOf(*control);
    m_touch.shown = m_shown.count(control) > 0;
}

// The tests run in order of precedence: a release outside the window cancels whatever the
// distance, and a long move is a swipe however slow it was. A touch that cannot be written as an
// action leaves a comment line in the flow.
void FlowRecorder::Release(engine::UiEngine& engine, engine::Vec2 point, bool inside, double now) {
    if (!m_touch.down) return;
    m_touch.down = false;
    const std::string where = Point(m_touch.start);
    if (!m_touch.control) {
        AddAction("# a touch at " + where + " reached no control", true, "", now);
        return;
    }
    if (m_touch.node.empty()) {
        AddAction(
            "# a touch at " + where + " on a " + m_touch.what + " that no path or shown text names",
            true, "", now);
        return;
    }
    const NodePath node = NodeNamed(m_touch.node);
    const double dx = point.x - m_touch.start.x, dy = point.y - m_touch.start.y;
    // The full distance decides whether it is a swipe, but the longer axis gives its direction and
    // length. A move of (30, -10) covers 31.6 points and becomes a swipe right of 30; (17, 17)
    // covers 24.04 and, as the axes are equal, becomes a swipe up of 17.
    const double moved = std::hypot(dx, dy);
    std::string line;
    if (!inside) {
        line = FlowLine("tap-cancel", NodeArguments{node});
    } else if (moved >= kSwipePoints) {
        // Design points grow upwards.
        const Direction direction = std::fabs(dx) > std::fabs(dy)
                                        ? (dx > 0 ? Direction::kRight : Direction::kLeft)
                                        : (dy > 0 ? Direction::kUp : Direction::kDown);
        line = FlowLine(
            "swipe",
            SwipeArguments{node, direction, std::round(std::max(std::fabs(dx), std::fabs(dy)))});
    } else if (now - m_touch.startedAt >= kHoldSeconds) {
        // Rounded to tenths: 0.84 seconds is written as 0.8.
        line =
            FlowLine("hold", HoldArguments{node, std::round((now - m_touch.startedAt) * 10) / 10});
    } else if (const engine::TextField* field = engine.GetTouchDispatcher().GetFocusedField()) {
        // A tap into a field is written with what is typed there: type taps it itself.
        m_field = Field{field,
                        m_touch.node,
                        field->GetString(),
                        field->GetString(),
                        field->IsPasswordEnabled(),
                        m_touch.shown};
        // No line yet: CloseField writes it when the typing is over, as a plain tap if the text
        // did not change.
        return;
    } else {
        line = FlowLine("tap", NodeArguments{node});
    }
    AddAction(line, m_touch.shown, m_touch.node, now);
}

void FlowRecorder::Typed(engine::UiEngine& engine) {
    const engine::TextField* focused = engine.GetTouchDispatcher().GetFocusedField();
    // Takes the field's whole text and not the single keys, so corrections made while typing leave
    // no trace in the flow.
    if (focused && focused == m_field.field) m_field.now = focused->GetString();
}

void FlowRecorder::CloseField() {
    if (!m_field.field) return;
    Field field = m_field;
    // Emptied before any line is added, so a second call finds nothing to write.
    m_field = Field{};
    const NodePath node = NodeNamed(field.node);
    const double now = -1;  // the settling is the last action's, not the field's
    if (field.now == field.before) {
        AddAction(FlowLine("tap", NodeArguments{node}), field.shown, field.node, now);
        return;
    }
    std::string typed = field.now;
    // Text that was only extended is written as the added part: "ab" to "abcd" types "cd".
    // Otherwise the field is cleared and typed anew, so "abc" to "ab" gives a clear and then "ab",
    // and "abc" to nothing gives the clear alone.
    if (typed.starts_with(field.before)) {
        typed.erase(0, field.before.size());
    } else {
        AddAction(FlowLine("clear", NodeArguments{node}), field.shown, field.node, now);
        // The clear has already waited for the field where that was needed, so the type line adds
        // no second wait.
        field.shown = true;
    }
    if (typed.empty()) return;
    if (field.password) {
        typed = std::string("${") + kPasswordVariable + "}";
        const std::string need =
            std::string(kPasswordVariable) + " (the password typed into " + field.node + ")";
        // Typing into the same password field again adds no second line to the heading.
        if (std::find(m_needs.begin(), m_needs.end(), need) == m_needs.end())
            m_needs.push_back(need);
    }
    AddAction(FlowLine("type", NodeTextArguments{node, typed}), field.shown, field.node, now);
}

void FlowRecorder::Background(double now) {
    // Ends the open typing first, so that it stands before the switch to the background.
    CloseField();
    AddAction(FlowLine("background", NoArguments{}), true, "", now);
}

void FlowRecorder::Foreground(double now) {
    CloseField();
    AddAction(FlowLine("foreground", NoArguments{}), true, "", now);
}

void FlowRecorder::Poll(engine::UiEngine& engine, double now) {
    // The focus can leave a field without a touch. The stored pointer is compared and not
    // followed, as the field may no longer exist.
    if (m_field.field && engine.GetTouchDispatcher().GetFocusedField() != m_field.field)
        CloseField();
    if (m_settleAt >= 0 && now >= m_settleAt) Settle(engine);
}

void FlowRecorder::Settle(engine::UiEngine& engine) {
    NoteRequests();
    m_shown.clear();
    if (engine::Scene* scene = engine.GetRunningScene()) NoteShown(*scene, Screen(engine), m_shown);
    // A negative time means that no action is waiting to settle.
    m_settleAt = -1;
}

void FlowRecorder::AddAction(const std::string& line, bool shown, const std::string& node,
                             double now) {
    // What came since the last action settled is still that action's.
    NoteRequests();
    // Last settled without this control in view, so a replay has to wait for it. A button that
    // appears 2 seconds after the last action gets the wait; one there within the half second does
    // not.
    if (!shown && !node.empty())
        m_lines.push_back(FlowLine("wait-visible", WaitArguments{NodeNamed(node)}));
    m_lines.push_back(line);
    // An action at 10 settles at 10.5. A negative time, as CloseField passes, leaves the running
    // deadline alone.
    if (now >= 0) m_settleAt = now + kSettleSeconds;
    Write();
}

std::string FlowRecorder::ExpectNode(engine::UiEngine& engine, engine::Node& node) {
    CloseField();
    const std::string name = Name(engine, node);
    if (name.empty()) return "";
    const NodePath path = NodeNamed(name);
    std::string text, line;
    auto* field = dynamic_cast<const engine::TextField*>(&node);
    auto* widget = dynamic_cast<const engine::Widget*>(&node);
    // A password field is kept out of this branch, so that its text does not reach the file.
    if (ShownText(node, text) && !(field && field->IsPasswordEnabled()))
        line = FlowLine("expect-text", NodeTextArguments{path, text});
    else if (widget && !dynamic_cast<const engine::Panel*>(widget))
        line = FlowLine("expect-bright", NodeYesNoArguments{path, widget->IsBright()});
    else
        line = FlowLine("wait-visible", WaitArguments{path});
    // Added directly and not through AddAction: an expectation changes nothing on the screen, so
    // it starts no settling.
    m_lines.push_back(line);
    Write();
    return line;
}

std::string FlowRecorder::ExpectScreenshot() {
    CloseField();
    const std::string line = FlowLine(
        "expect-screenshot", BaselineArguments{"screen-" + std::to_string(++m_screenshots)});
    m_lines.push_back(line);
    Write();
    return line;
}

void FlowRecorder::WatchRequests(const std::string& socket) {
    m_requests = std::make_unique<RequestTally>(socket);
    m_requests->Arrived();  // what came before the recording belongs to no action
}

void FlowRecorder::NoteRequests() {
    if (!m_requests) return;
    const std::vector<std::string> arrived = m_requests->Arrived();
    // Written as comments, so a replay does not check them unless someone removes the mark.
    for (const std::string& code : arrived) m_lines.push_back("# expect-request " + code);
    if (!arrived.empty()) Write();
}

bool FlowRecorder::Finish(std::string& error) {
    CloseField();
    NoteRequests();
    Write();
    error = m_error;
    return error.empty();
}

// Rebuilds the whole file each time, because a variable first needed late in the recording still
// belongs in the heading.
void FlowRecorder::Write() {
    std::string text = "# Recorded with tolvex --record-flow; run it with tolvex test.\n";
    for (const std::string& need : m_needs)
        text += "# Needs the variable " + need + ", from the environment.\n";
    for (const std::string& line : m_lines) text += line + "\n";
    std::string error;
    // Keeps the first failure; later ones do not replace it, and Finish reports it.
    if (!ReplaceFile(m_file, text, error) && m_error.empty()) m_error = error;
}

}  // namespace desktop
