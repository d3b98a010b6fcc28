#include "platform/desktop/script/ScriptRunner.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <sstream>

#include "platform/desktop/script/NodeProbe.h"
#include "platform/engine/loop/TouchDispatcher.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/TextField.h"
#include "platform/engine/scene/Widget.h"
#include "util/ReplaceFile.h"

namespace desktop {

namespace {

// "${NAME}" in typed text is the environment's NAME, so a script need not hold a password.
bool ExpandEnvironment(const std::string& text, std::string& out, std::string& unset) {
    out.clear();
    size_t at = 0;
    while (true) {
        const size_t open = text.find("${", at);
        const size_t close = open == std::string::npos ? open : text.find('}', open + 2);
        if (close == std::string::npos) break;
        out.append(text, at, open - at);
        const std::string name = text.substr(open + 2, close - open - 2);
        const char* value = std::getenv(name.c_str());
        if (!value) {
            unset = name;
            return false;
        }
        out += value;
        at = close + 1;
    }
    out.append(text, at, std::string::npos);
    return true;
}

constexpr int kFailure = 1;
constexpr int kScriptError = 2;

// Index of the event list an expectation reads, or -1.
int EventList(ScriptOp op) {
    switch (op) {
        case ScriptOp::kExpectToast:
            return 0;
        case ScriptOp::kExpectNoti:
            return 1;
        case ScriptOp::kExpectCall:
            return 2;
        default:
            return -1;
    }
}

int EventList(HostEvent::Kind kind) {
    switch (kind) {
        case HostEvent::Kind::kToast:
            return 0;
        case HostEvent::Kind::kNotification:
            return 1;
        case HostEvent::Kind::kCall:
            return 2;
        default:
            return -1;
    }
}

bool TakesNode(ScriptOp op) {
    switch (op) {
        case ScriptOp::kWaitVisible:
        case ScriptOp::kWaitHidden:
        case ScriptOp::kTap:
        case ScriptOp::kType:
        case ScriptOp::kExpectText:
        case ScriptOp::kExpectBright:
            return true;
        default:
            return false;
    }
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "\"";
}

bool IsLayoutName(const std::string& name) {
    return name.find('_') != std::string::npos;
}

bool NamedAnywhere(const engine::Node& node, const std::string& name) {
    if (node.GetName() == name) return true;
    for (const auto& child : node.GetChildren())
        if (NamedAnywhere(*child, name)) return true;
    return false;
}

std::string EventText(const HostEvent& event) {
    std::string out;
    for (const auto& text : event.vtTexts) out += (out.empty() ? "" : " | ") + Quoted(text);
    return out;
}

}  // namespace

ScriptRunner::ScriptRunner(Script script, ScriptHost& host)
    : m_script(std::move(script)), m_host(host) {}

std::string ScriptRunner::CheckAhead(engine::Node& root) const {
    for (const ScriptCommand& command : m_script.vtCommands) {
        if (!TakesNode(command.op)) continue;
        for (const NodePathStep& step : command.path.vtSteps) {
            if (!step.bTag && IsLayoutName(step.strName) && !NamedAnywhere(root, step.strName))
                return "line " + std::to_string(command.nLine) + ": " + command.strSource +
                       ": no node named " + step.strName + " in the scene";
        }
        const NodeLookup lookup = ResolveNodePath(root, command.path);
        if (lookup.outcome == NodeLookup::Outcome::kAmbiguous)
            return "line " + std::to_string(command.nLine) + ": " + command.strSource + ": " +
                   lookup.strProblem;
    }
    return "";
}

void ScriptRunner::OnHostEvent(const HostEvent& event) {
    if (const int list = EventList(event.kind); list >= 0) m_vtEvents[list].push_back(event);
}

void ScriptRunner::Poll(double now) {
    while (!m_bFinished) {
        if (m_nNext >= m_script.vtCommands.size()) {
            m_bFinished = true;
            return;
        }
        const ScriptCommand& command = m_script.vtCommands[m_nNext];
        if (m_fStarted < 0) m_fStarted = now;
        // The application gone, only waiting for its end makes sense.
        if (m_host.HasApplicationEnded() && command.op != ScriptOp::kExpectExit) {
            Stop(command, kFailure, "not reached: the application ended");
            return;
        }
        const Step step = RunCaught(command, now);
        if (step == Step::kWait) return;
        if (step == Step::kStop) return;
        ++m_nNext;
        m_fStarted = -1;
    }
}

void ScriptRunner::Abandon(const std::string& why) {
    if (!m_bFinished && m_nNext < m_script.vtCommands.size())
        Stop(m_script.vtCommands[m_nNext], kFailure, "not reached: " + why);
}

ScriptRunner::Step ScriptRunner::RunCaught(const ScriptCommand& command, double now) {
    try {
        return Run(command, now);
    } catch (const std::exception& e) {
        return Stop(command, kFailure, e.what());
    } catch (...) {
        return Stop(command, kFailure, "an exception that is no std::exception");
    }
}

ScriptRunner::Step ScriptRunner::Run(const ScriptCommand& command, double now) {
    switch (command.op) {
        case ScriptOp::kWaitVisible:
            return WaitShown(command, true, now);
        case ScriptOp::kWaitHidden:
            return WaitShown(command, false, now);
        case ScriptOp::kTap:
            return TapWhenShown(command, now, false);
        case ScriptOp::kType:
            return TapWhenShown(command, now, true);
        case ScriptOp::kAdvance:
            m_host.Advance(command.fSeconds);
            return Step::kDone;
        case ScriptOp::kBackground:
            m_host.EnterBackground();
            return Step::kDone;
        case ScriptOp::kForeground:
            m_host.EnterForeground();
            return Step::kDone;
        case ScriptOp::kScreenshot:
        case ScriptOp::kDump:
            return Write(command);
        case ScriptOp::kExpectText:
        case ScriptOp::kExpectBright:
            return ExpectNode(command, now);
        case ScriptOp::kExpectToast:
        case ScriptOp::kExpectNoti:
        case ScriptOp::kExpectCall:
            return ExpectEvent(command, now);
        case ScriptOp::kExpectExit:
            return ExpectExit(command, now);
        case ScriptOp::kTimeout:
            m_fTimeout = command.fSeconds;
            return Step::kDone;
        case ScriptOp::kQuit:
            m_bFinished = true;
            return Step::kStop;
    }
    return Step::kDone;
}

bool ScriptRunner::TimedOut(const ScriptCommand& command, double now) const {
    const double limit = command.fSeconds >= 0 && (command.op == ScriptOp::kWaitVisible ||
                                                   command.op == ScriptOp::kWaitHidden)
                             ? command.fSeconds
                             : m_fTimeout;
    return now - m_fStarted >= limit;
}

ScriptRunner::Step ScriptRunner::Stop(const ScriptCommand& command, int status,
                                      const std::string& what) {
    std::fprintf(stderr, "tolvex: script line %d: %s: %s\n", command.nLine,
                 command.strSource.c_str(), what.c_str());
    m_nStatus = status;
    m_bFinished = true;
    return Step::kStop;
}

std::string ScriptRunner::Describe(const ScriptCommand& command) {
    engine::Scene* scene = m_host.Engine().GetRunningScene();
    if (!scene) return "no scene is running";
    const NodeLookup lookup = ResolveNodePath(*scene, command.path);
    if (!lookup.pNode) return lookup.strProblem;
    for (const engine::Node* at = lookup.pNode; at; at = at->GetParent()) {
        const std::string name = at->GetName().empty() ? "its parent" : at->GetName();
        if (!at->IsVisible()) return name + " is hidden";
        if (at->GetOpacity() == 0) return name + " is transparent";
        if (at->GetNumberOfRunningActions() > 0) return name + " is still moving";
    }
    const engine::Rect box = lookup.pNode->GetWorldBoundingBox();
    char where[160];
    std::snprintf(where, sizeof where, "at (%.0f, %.0f) size %.0fx%.0f", box.origin.x, box.origin.y,
                  box.size.width, box.size.height);
    return IsShown(*lookup.pNode, m_host.Screen()) ? std::string("shown ") + where
                                                   : std::string("outside the screen ") + where;
}

ScriptRunner::Step ScriptRunner::WaitShown(const ScriptCommand& command, bool shown, double now) {
    engine::Scene* scene = m_host.Engine().GetRunningScene();
    const NodeLookup lookup = scene ? ResolveNodePath(*scene, command.path) : NodeLookup{};
    if (lookup.outcome == NodeLookup::Outcome::kAmbiguous)
        return Stop(command, kScriptError, lookup.strProblem);
    // Hidden means gone from the scene, or settled out of sight: a panel still sliding
    // out is neither shown nor hidden yet.
    const bool done = shown ? lookup.pNode && IsShown(*lookup.pNode, m_host.Screen())
                            : !lookup.pNode || (!IsMoving(*lookup.pNode) &&
                                                !IsShown(*lookup.pNode, m_host.Screen()));
    if (done) return Step::kDone;
    if (!TimedOut(command, now)) return Step::kWait;
    return Stop(command, kFailure, "found: " + Describe(command));
}

ScriptRunner::Step ScriptRunner::TapWhenShown(const ScriptCommand& command, double now, bool type) {
    engine::UiEngine& engine = m_host.Engine();
    engine::Scene* scene = engine.GetRunningScene();
    const NodeLookup lookup = scene ? ResolveNodePath(*scene, command.path) : NodeLookup{};
    if (lookup.outcome == NodeLookup::Outcome::kAmbiguous)
        return Stop(command, kScriptError, lookup.strProblem);
    if (type && lookup.pNode && !dynamic_cast<engine::TextField*>(lookup.pNode))
        return Stop(command, kScriptError,
                    command.path.strText + " is a " + KindOf(*lookup.pNode) + ", not a text field");
    // Acts only once the node has arrived and the application is idle: the loop runs, no
    // animation (the busy spinner among them) and no deferred action is pending.
    const bool busy = engine.IsLoopStopped() || engine.GetActionManager().Size() > 0 ||
                      engine.GetScheduler().HasPendingOnce();
    if (!lookup.pNode || !IsShown(*lookup.pNode, m_host.Screen()) || busy) {
        if (!TimedOut(command, now)) return Step::kWait;
        std::string found = Describe(command);
        if (lookup.pNode && IsShown(*lookup.pNode, m_host.Screen()))
            found = engine.IsLoopStopped() ? "the application is in the background"
                                           : "the application stays busy";
        return Stop(command, kFailure, "found: " + found);
    }
    engine::TouchDispatcher& touches = engine.GetTouchDispatcher();
    const engine::Vec2 centre = lookup.pNode->GetWorldBoundingBox().Center();
    const std::vector<engine::Widget*> under = touches.WidgetsAt(centre);
    touches.Tap(centre);
    if (!type) return Step::kDone;
    if (touches.GetFocusedField() != lookup.pNode)
        return Stop(command, kFailure,
                    "the tap went to " +
                        (under.empty()
                             ? std::string("nothing")
                             : (under[0]->GetName().empty() ? std::string("a ") + KindOf(*under[0])
                                                            : under[0]->GetName())));
    std::string text, unset;
    if (!ExpandEnvironment(command.strText, text, unset))
        return Stop(command, kScriptError, "${" + unset + "} is not set in the environment");
    m_host.Type(text);
    return Step::kDone;
}

ScriptRunner::Step ScriptRunner::ExpectNode(const ScriptCommand& command, double now) {
    engine::Scene* scene = m_host.Engine().GetRunningScene();
    const NodeLookup lookup = scene ? ResolveNodePath(*scene, command.path) : NodeLookup{};
    if (lookup.outcome == NodeLookup::Outcome::kAmbiguous)
        return Stop(command, kScriptError, lookup.strProblem);
    std::string found = lookup.strProblem;
    if (lookup.pNode && command.op == ScriptOp::kExpectText) {
        std::string text;
        if (!ShownText(*lookup.pNode, text))
            return Stop(command, kScriptError,
                        command.path.strText + " is a " + KindOf(*lookup.pNode) + " without text");
        if (text == command.strText) return Step::kDone;
        found = Quoted(text);
    } else if (lookup.pNode) {
        auto* widget = dynamic_cast<engine::Widget*>(lookup.pNode);
        if (!widget)
            return Stop(command, kScriptError,
                        command.path.strText + " is a " + KindOf(*lookup.pNode) + ", not a widget");
        if (widget->IsBright() == command.bYes) return Step::kDone;
        found = widget->IsBright() ? "bright" : "dim";
    }
    if (!TimedOut(command, now)) return Step::kWait;
    return Stop(command, kFailure, "found: " + found);
}

ScriptRunner::Step ScriptRunner::ExpectEvent(const ScriptCommand& command, double now) {
    const int list = EventList(command.op);
    const auto& events = m_vtEvents[list];
    if (m_nMatched[list] < events.size()) {
        const HostEvent& next = events[m_nMatched[list]];
        bool holds = false;
        for (const auto& text : next.vtTexts) holds = holds || text == command.strText;
        if (!holds) return Stop(command, kFailure, "found: " + EventText(next));
        ++m_nMatched[list];
        return Step::kDone;
    }
    if (!TimedOut(command, now)) return Step::kWait;
    static const char* const kNames[] = {"toast", "notification", "call"};
    return Stop(command, kFailure, std::string("found: no new ") + kNames[list]);
}

ScriptRunner::Step ScriptRunner::ExpectExit(const ScriptCommand& command, double now) {
    if (m_host.HasApplicationEnded()) return Step::kDone;
    if (!TimedOut(command, now)) return Step::kWait;
    return Stop(command, kFailure, "found: the application still runs");
}

ScriptRunner::Step ScriptRunner::Write(const ScriptCommand& command) {
    const std::filesystem::path file(command.strText);
    std::error_code ignored;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
    std::string error;
    if (command.op == ScriptOp::kScreenshot) {
        if (!m_host.Screenshot(command.strText, error)) return Stop(command, kFailure, error);
        std::printf("screenshot: %s\n", command.strText.c_str());
        std::fflush(stdout);
        return Step::kDone;
    }
    engine::Scene* scene = m_host.Engine().GetRunningScene();
    std::ostringstream out;
    if (scene) out << DumpTree(*scene, m_host.Screen()).dump(2) << '\n';
    if (!scene) return Stop(command, kFailure, "cannot write " + command.strText + ": no scene");
    if (!ReplaceFile(command.strText, out.str(), error))
        return Stop(command, kFailure, "cannot write " + error);
    return Step::kDone;
}

}  // namespace desktop
