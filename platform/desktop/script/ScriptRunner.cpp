#include "platform/desktop/script/ScriptRunner.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/desktop/baseline/MismatchFiles.h"
#include "platform/desktop/script/Gestures.h"
#include "platform/desktop/script/NodeProbe.h"
#include "platform/desktop/script/ScreenBaseline.h"
#include "platform/desktop/script/ScriptVariables.h"
#include "platform/desktop/script/TextSelector.h"
#include "platform/engine/loop/TouchDispatcher.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/loop/View.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/TextField.h"
#include "platform/engine/scene/Widget.h"
#include "util/ReplaceFile.h"

namespace desktop {

namespace {

constexpr int kFailure = 1;
constexpr int kScriptError = 2;

double WallClock() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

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
        case ScriptOp::kTapCancel:
        case ScriptOp::kHold:
        case ScriptOp::kSwipe:
        case ScriptOp::kScrollUntilVisible:
        case ScriptOp::kType:
        case ScriptOp::kClear:
        case ScriptOp::kExpectText:
        case ScriptOp::kExpectBright:
        case ScriptOp::kMask:
        case ScriptOp::kUnmask:
            return true;
        default:
            return false;
    }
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
    for (const auto& text : event.vtTexts) out += (out.empty() ? "" : " | ") + QuotedText(text);
    return out;
}

// "line N", or for a sub-script's command the run lines that led to it and its file.
std::string Where(const ScriptCommand& command) {
    const std::string line = "line " + std::to_string(command.nLine);
    return command.strCalledFrom.empty() ? line
                                         : command.strCalledFrom + command.strFile + " " + line;
}

std::string CheckPathAhead(engine::Node& root, const ScriptCommand& command, const NodePath& path) {
    if (path.bByText) return "";  // what is shown is known only when the line runs
    for (const NodePathStep& step : path.vtSteps) {
        if (!step.bTag && IsLayoutName(step.strName) && !NamedAnywhere(root, step.strName))
            return Where(command) + ": " + command.strSource + ": no node named " + step.strName +
                   " in the scene";
    }
    const NodeLookup lookup = ResolveNodePath(root, path);
    if (lookup.outcome == NodeLookup::Outcome::kAmbiguous)
        return Where(command) + ": " + command.strSource + ": " + lookup.strProblem;
    return "";
}

// The command with ${NAME} expanded in its texts and text selectors.
bool Expand(const ScriptCommand& written, ScriptCommand& command, std::string& unset) {
    const ScriptVariables* variables = written.pVariables.get();
    return ExpandVariables(written.strText, variables, command.strText, unset) &&
           ExpandVariables(written.path.strShownText, variables, command.path.strShownText,
                           unset) &&
           ExpandVariables(written.listPath.strShownText, variables, command.listPath.strShownText,
                           unset);
}

// "0.52%": a share of pixels, with enough digits that one pixel in a million shows.
std::string Percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g%%", share * 100);
    return text;
}

}  // namespace

ScriptRunner::ScriptRunner(Script script, ScriptHost& host, std::string reportDir,
                           bool updateBaselines)
    : m_script(std::move(script)),
      m_host(host),
      m_requests(m_script.strControlSocket),
      m_strReportDir(std::move(reportDir)),
      m_bUpdateBaselines(updateBaselines) {
    std::string error;
    if (!m_strReportDir.empty() && !m_report.Open(m_strReportDir, error))
        std::fprintf(stderr, "tolvex: report: %s\n", error.c_str());
}

std::string ScriptRunner::CheckAhead(engine::Node& root) const {
    for (const ScriptCommand& command : m_script.vtCommands) {
        if (!TakesNode(command.op)) continue;
        std::string error = CheckPathAhead(root, command, command.path);
        if (error.empty() && command.op == ScriptOp::kScrollUntilVisible)
            error = CheckPathAhead(root, command, command.listPath);
        if (!error.empty()) return error;
    }
    return "";
}

void ScriptRunner::OnHostEvent(const HostEvent& event) {
    if (const int list = EventList(event.kind); list >= 0) m_vtEvents[list].push_back(event);
}

void ScriptRunner::Poll(double now) {
    if (m_fScriptStarted < 0) m_fScriptStarted = m_host.Clock();
    while (!m_bFinished) {
        if (m_nNext >= m_script.vtCommands.size()) {
            m_bFinished = true;
            return;
        }
        const ScriptCommand& written = m_script.vtCommands[m_nNext];
        // A command run before in this round (an advance, a swipe) may have moved the clock.
        now = std::max(now, m_host.Clock());
        if (m_fStarted < 0) {
            m_fStarted = m_fStepStarted = now;
            m_fStartedWall = WallClock();
        }
        // The application gone, only waiting for its end makes sense.
        if (m_host.HasApplicationEnded() && written.op != ScriptOp::kExpectExit) {
            Stop(written, kFailure, "not reached: the application ended", false);
            return;
        }
        ScriptCommand command = written;
        if (std::string unset; !Expand(written, command, unset)) {
            Stop(written, kScriptError, "${" + unset + "} is not set in the environment");
            return;
        }
        const Step step = RunCaught(command, now);
        if (step != Step::kDone) return;
        Report(written, true);
        ++m_nNext;
        m_fStarted = -1;
    }
}

void ScriptRunner::TimeUp(double seconds) {
    if (m_bFinished || m_nNext >= m_script.vtCommands.size()) return;
    char what[96];
    std::snprintf(what, sizeof what, "the flow did not end within %g s of the application's time",
                  seconds);
    Stop(m_script.vtCommands[m_nNext], kFailure, what);
}

void ScriptRunner::Abandon(const std::string& why) {
    if (!m_bFinished && m_nNext < m_script.vtCommands.size())
        Stop(m_script.vtCommands[m_nNext], kFailure, "not reached: " + why, false);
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
        case ScriptOp::kTapCancel:
        case ScriptOp::kHold:
        case ScriptOp::kSwipe:
        case ScriptOp::kType:
        case ScriptOp::kClear:
            return Touch(command, now);
        case ScriptOp::kScrollUntilVisible:
            return ScrollUntilVisible(command, now);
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
        case ScriptOp::kRecord:
        case ScriptOp::kStopRecord:
            return Record(command);
        case ScriptOp::kExpectText:
        case ScriptOp::kExpectBright:
            return ExpectNode(command, now);
        case ScriptOp::kExpectToast:
        case ScriptOp::kExpectNoti:
        case ScriptOp::kExpectCall:
            return ExpectEvent(command, now);
        case ScriptOp::kExpectExit:
            return ExpectExit(command, now);
        case ScriptOp::kExpectRequest:
            return ExpectRequest(command, now);
        case ScriptOp::kServer:
            return Server(command);
        case ScriptOp::kExpectScreenshot:
            return ExpectScreenshot(command, now);
        case ScriptOp::kMask:
        case ScriptOp::kUnmask:
        case ScriptOp::kClearMasks:
            return Mask(command);
        case ScriptOp::kRun:
            // Sub-scripts are put in place when the script's file is loaded.
            return Stop(command, kScriptError, "run needs a script read from its file");
        case ScriptOp::kTimeout:
            m_fTimeout = command.fSeconds;
            return Step::kDone;
        case ScriptOp::kQuit:
            Report(command, true);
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
    return now - m_fStarted >= limit || WallClock() - m_fStartedWall >= limit;
}

NodeLookup ScriptRunner::Find(const NodePath& path) {
    engine::Scene* scene = m_host.Engine().GetRunningScene();
    if (!scene) return NodeLookup{NodeLookup::Outcome::kMissing, nullptr, "no scene is running"};
    return FindNode(*scene, path, m_host.Screen());
}

// Idle: the loop runs, no animation (the busy spinner among them) and no deferred action
// is pending.
bool ScriptRunner::IsBusy() {
    engine::UiEngine& engine = m_host.Engine();
    return engine.IsLoopStopped() || engine.GetActionManager().Size() > 0 ||
           engine.GetScheduler().HasPendingOnce();
}

ScriptRunner::Step ScriptRunner::Stop(const ScriptCommand& command, int status,
                                      const std::string& what, bool artefacts) {
    const std::string more = status == kFailure && artefacts ? WriteFailureArtefacts() : "";
    std::fprintf(stderr, "tolvex: %s%s: %s: %s%s\n", command.strCalledFrom.empty() ? "script " : "",
                 Where(command).c_str(), command.strSource.c_str(), what.c_str(), more.c_str());
    Report(command, false);
    m_nStatus = status;
    m_bFinished = true;
    return Step::kStop;
}

std::filesystem::path ScriptRunner::ArtefactDir() const {
    return m_strReportDir.empty() ? "out" : m_strReportDir;
}

std::string ScriptRunner::WriteFailureArtefacts() {
    const std::filesystem::path dir = ArtefactDir();
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    const std::string shot = (dir / "failure.png").string();
    const std::string dump = (dir / "failure.json").string();
    std::string error, words;
    if (m_host.Screenshot(shot, error)) {
        m_stepFiles.strScreenshot = shot;
        words = "; screenshot " + shot;
    } else {
        words = "; no screenshot: " + error;
    }
    if (WriteDump(dump, error)) {
        m_stepFiles.strDump = dump;
        words += ", dump " + dump;
    } else {
        words += ", no dump: " + error;
    }
    return words;
}

void ScriptRunner::Report(const ScriptCommand& command, bool passed) {
    const double now = m_host.Clock();
    if (m_fScriptStarted < 0) m_fScriptStarted = now;
    if (m_fStepStarted < 0) m_fStepStarted = now;
    ++m_nStepsReported;
    if (m_bStepScreenshots && m_stepFiles.strScreenshot.empty()) StepScreenshot();
    m_report.Add(command, m_fStepStarted - m_fScriptStarted, now - m_fStepStarted, passed,
                 m_stepFiles);
    m_stepFiles = {};
    m_fStepStarted = -1;
}

void ScriptRunner::StepScreenshot() {
    if (m_strReportDir.empty()) return;
    baseline::Picture shot = m_host.Capture();
    if (!shot) return;
    if (m_lastStepShot && baseline::SamePixels(shot, m_lastStepShot)) return;
    char name[32];
    std::snprintf(name, sizeof name, "steps/%04d.png", m_nStepsReported);
    const std::filesystem::path file = std::filesystem::path(m_strReportDir) / name;
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::string error;
    if (!baseline::WritePng(shot.Surface(), file, error)) {
        std::fprintf(stderr, "tolvex: no step screenshot: %s\n", error.c_str());
        return;
    }
    m_stepFiles.strScreenshot = file.string();
    m_lastStepShot = std::move(shot);
}

std::string ScriptRunner::Describe(const NodePath& path) {
    const NodeLookup lookup = Find(path);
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
    const NodeLookup lookup = Find(command.path);
    if (lookup.outcome == NodeLookup::Outcome::kAmbiguous)
        return Stop(command, kScriptError, lookup.strProblem);
    // Hidden means gone from the scene, or settled out of sight: a panel still sliding
    // out is neither shown nor hidden yet.
    const bool missing = lookup.outcome == NodeLookup::Outcome::kMissing;
    const bool done = shown ? lookup.pNode && IsShown(*lookup.pNode, m_host.Screen())
                            : missing || (lookup.pNode && !IsMoving(*lookup.pNode) &&
                                          !IsShown(*lookup.pNode, m_host.Screen()));
    if (done) return Step::kDone;
    if (!TimedOut(command, now)) return Step::kWait;
    return Stop(command, kFailure, "found: " + Describe(command.path));
}

ScriptRunner::Step ScriptRunner::WhenTouchable(const ScriptCommand& command, const NodePath& path,
                                               double now, engine::Node*& node) {
    const NodeLookup lookup = Find(path);
    if (lookup.outcome == NodeLookup::Outcome::kAmbiguous)
        return Stop(command, kScriptError, lookup.strProblem);
    const bool shown = lookup.pNode && IsShown(*lookup.pNode, m_host.Screen());
    if (shown && !IsBusy()) {
        node = lookup.pNode;
        return Step::kDone;
    }
    if (!TimedOut(command, now)) return Step::kWait;
    std::string found = Describe(path);
    if (shown)
        found = m_host.Engine().IsLoopStopped() ? "the application is in the background"
                                                : "the application stays busy";
    return Stop(command, kFailure, "found: " + found);
}

ScriptRunner::Step ScriptRunner::Touch(const ScriptCommand& command, double now) {
    const bool typing = command.op == ScriptOp::kType || command.op == ScriptOp::kClear;
    if (const NodeLookup lookup = Find(command.path);
        typing && lookup.pNode && !dynamic_cast<engine::TextField*>(lookup.pNode))
        return Stop(command, kScriptError,
                    command.path.strText + " is a " + KindOf(*lookup.pNode) + ", not a text field");
    engine::Node* node = nullptr;
    if (const Step step = WhenTouchable(command, command.path, now, node); !node) return step;
    engine::TouchDispatcher& touches = m_host.Engine().GetTouchDispatcher();
    Gestures finger(touches, m_host);
    const engine::Rect box = node->GetWorldBoundingBox();
    const engine::Vec2 centre = box.Center();
    switch (command.op) {
        case ScriptOp::kTapCancel:
            finger.TapCancel(box, m_host.Screen());
            return Step::kDone;
        case ScriptOp::kHold:
            finger.Hold(centre, command.fSeconds);
            return Step::kDone;
        case ScriptOp::kSwipe: {
            const float points =
                command.fPoints >= 0 ? static_cast<float>(command.fPoints) : kDefaultSwipePoints;
            finger.Swipe(centre, Gestures::SwipeEnd(centre, command.direction, points));
            return Step::kDone;
        }
        default:
            break;
    }
    const std::vector<engine::Widget*> under = touches.WidgetsAt(centre);
    touches.Tap(centre);
    if (!typing) return Step::kDone;
    engine::TextField* field = touches.GetFocusedField();
    if (field != node)
        return Stop(command, kFailure,
                    "the tap went to " +
                        (under.empty()
                             ? std::string("nothing")
                             : (under[0]->GetName().empty() ? std::string("a ") + KindOf(*under[0])
                                                            : under[0]->GetName())));
    if (command.op == ScriptOp::kClear)
        field->SetString("");
    else
        m_host.Type(command.strText);
    return Step::kDone;
}

ScriptRunner::Step ScriptRunner::ScrollUntilVisible(const ScriptCommand& command, double now) {
    const NodeLookup target = Find(command.path);
    if (target.outcome == NodeLookup::Outcome::kAmbiguous)
        return Stop(command, kScriptError, target.strProblem);
    if (target.pNode && IsShown(*target.pNode, m_host.Screen())) return Step::kDone;
    if (TimedOut(command, now)) return Stop(command, kFailure, "found: " + Describe(command.path));
    engine::Node* node = nullptr;
    if (const Step step = WhenTouchable(command, command.listPath, now, node); !node) return step;
    // The finger moves against the way the list is searched, by half the list: what was
    // at its edge comes to its middle.
    const auto* list = dynamic_cast<const engine::ListView*>(node);
    const bool across = list && list->GetDirection() == engine::ListDirection::kHorizontal;
    const bool further = command.direction == Direction::kDown;
    const Direction finger = across ? (further ? Direction::kLeft : Direction::kRight)
                                    : (further ? Direction::kUp : Direction::kDown);
    const engine::Rect box = node->GetWorldBoundingBox();
    const float points = (across ? box.size.width : box.size.height) / 2;
    Gestures(m_host.Engine().GetTouchDispatcher(), m_host)
        .Swipe(box.Center(), Gestures::SwipeEnd(box.Center(), finger, points));
    return Step::kWait;
}

ScriptRunner::Step ScriptRunner::ExpectNode(const ScriptCommand& command, double now) {
    const NodeLookup lookup = Find(command.path);
    if (lookup.outcome == NodeLookup::Outcome::kAmbiguous)
        return Stop(command, kScriptError, lookup.strProblem);
    std::string found = lookup.strProblem;
    if (lookup.pNode && command.op == ScriptOp::kExpectText) {
        std::string text;
        if (!ShownText(*lookup.pNode, text))
            return Stop(command, kScriptError,
                        command.path.strText + " is a " + KindOf(*lookup.pNode) + " without text");
        if (text == command.strText) return Step::kDone;
        found = QuotedText(text);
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

ScriptRunner::Step ScriptRunner::ExpectRequest(const ScriptCommand& command, double now) {
    std::string error, match;
    if (!m_requests.Refresh(command.strCode, error))
        return Stop(command, kFailure, "error: " + error);
    if (m_requests.TakeNext(command.strCode, command.strText, match)) return Step::kDone;
    if (!TimedOut(command, now)) return Step::kWait;
    return Stop(command, kFailure, "found: " + m_requests.DescribeNew(command.strCode));
}

ScriptRunner::Step ScriptRunner::Server(const ScriptCommand& command) {
    std::string answer, error;
    if (!m_requests.Send(command.strText, answer, error))
        return Stop(command, kFailure, "error: " + error);
    return Step::kDone;
}

bool ScriptRunner::WriteDump(const std::string& file, std::string& error) {
    engine::Scene* scene = m_host.Engine().GetRunningScene();
    if (!scene) {
        error = "cannot write " + file + ": no scene";
        return false;
    }
    if (ReplaceFile(file, DumpTree(*scene, m_host.Screen(), m_host.Shade()) + "\n", error))
        return true;
    error = "cannot write " + error;
    return false;
}

ScriptRunner::Step ScriptRunner::Write(const ScriptCommand& command) {
    const std::filesystem::path file(command.strText);
    std::error_code ignored;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
    std::string error;
    if (command.op == ScriptOp::kScreenshot) {
        if (!m_host.Screenshot(command.strText, error)) return Stop(command, kFailure, error);
        m_stepFiles.strScreenshot = command.strText;
        std::printf("screenshot: %s\n", command.strText.c_str());
        std::fflush(stdout);
        return Step::kDone;
    }
    if (!WriteDump(command.strText, error)) return Stop(command, kFailure, error);
    m_stepFiles.strDump = command.strText;
    return Step::kDone;
}

// One recording at a time; the host writes one still running when the script ends.
ScriptRunner::Step ScriptRunner::Record(const ScriptCommand& command) {
    std::string error;
    if (command.op == ScriptOp::kRecord) {
        if (!m_strRecording.empty())
            return Stop(command, kScriptError,
                        "the recording into " + m_strRecording + " still runs: stop-record first");
        if (!m_host.StartRecording(command.strText, error)) return Stop(command, kFailure, error);
        m_strRecording = command.strText;
        return Step::kDone;
    }
    if (m_strRecording.empty())
        return Stop(command, kScriptError, "no recording runs (record FILE.webp starts one)");
    m_strRecording.clear();
    if (!m_host.StopRecording(error)) return Stop(command, kFailure, error);
    return Step::kDone;
}

ScriptRunner::Step ScriptRunner::Mask(const ScriptCommand& command) {
    if (command.op == ScriptOp::kClearMasks) {
        m_vtMasks.clear();
        return Step::kDone;
    }
    const auto same = [&command](const NodePath& mask) {
        return mask.strText == command.path.strText &&
               mask.strShownText == command.path.strShownText;
    };
    const auto it = std::find_if(m_vtMasks.begin(), m_vtMasks.end(), same);
    if (command.op == ScriptOp::kMask) {
        if (it == m_vtMasks.end()) m_vtMasks.push_back(command.path);
        return Step::kDone;
    }
    if (it == m_vtMasks.end())
        return Stop(command, kScriptError, command.path.strText + " is not masked");
    m_vtMasks.erase(it);
    return Step::kDone;
}

std::string ScriptRunner::Unsettled(const engine::Node& root,
                                    const std::vector<const engine::Node*>& masked) {
    engine::UiEngine& engine = m_host.Engine();
    if (engine.IsLoopStopped()) return "the application is in the background";
    if (engine.GetScheduler().HasPendingOnce()) return "an action after a touch is pending";
    const engine::Node* moving = FindMovingNode(root, masked);
    if (!moving) return "";
    return (moving->GetName().empty() ? std::string("an unnamed ") + KindOf(*moving)
                                      : moving->GetName()) +
           " is still moving";
}

// How to make a missing baseline. Where the flows are not the user's to write (a package
// installed under /usr, or any folder without write access), beside a copy of them: never
// into the installed tree.
std::string ScriptRunner::BaselineHint(const std::filesystem::path& file) const {
    const std::string flow = m_script.strFile.empty() ? "FLOW" : m_script.strFile;
    // baselines/WxH/NAME.png in the flow's folder.
    std::filesystem::path folder = file.parent_path().parent_path().parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    const std::string real = std::filesystem::weakly_canonical(folder, ec).string();
    if (!real.starts_with("/usr/") && access(folder.c_str(), W_OK) == 0)
        return "make it with tolvex test --update-baselines " + flow;
    const std::string name = std::filesystem::path(flow).filename().string();
    return "nothing is written into " + folder.string() + ": copy the flows (cp -r " +
           folder.string() + " my-flows) and make it there with tolvex test --update-baselines " +
           "my-flows/" + name;
}

bool ScriptRunner::LoadExpected(const std::filesystem::path& file, std::string& error) {
    if (m_expected && m_expectedFile == file) return true;
    m_expectedFile = file;
    std::error_code problem;
    if (!std::filesystem::exists(file, problem)) {
        m_expected = {};
        error = "no baseline " + file.string() + ": " + BaselineHint(file);
        return false;
    }
    m_expected = baseline::Picture::ReadPng(file, error);
    if (!m_expected) error = "baseline " + error;
    return static_cast<bool>(m_expected);
}

ScriptRunner::Step ScriptRunner::ExpectScreenshot(const ScriptCommand& command, double now) {
    engine::Scene* scene = m_host.Engine().GetRunningScene();
    const engine::View* view = m_host.Engine().GetView();
    if (!scene || !view) return Stop(command, kFailure, "found: no scene is running");
    const engine::Size frame = view->GetFrameSize();
    const std::filesystem::path file =
        BaselineFile(command.strFile, static_cast<int>(frame.width), static_cast<int>(frame.height),
                     command.strText);
    m_stepFiles.strBaseline = file.string();
    std::string error;
    if (!m_bUpdateBaselines && !LoadExpected(file, error)) return Stop(command, kFailure, error);

    baseline::CompareOptions options;
    options.tolerance = command.fTolerance;
    std::vector<const engine::Node*> masked;
    for (const NodePath& path : m_vtMasks) {
        const NodeLookup lookup = Find(path);
        if (lookup.outcome == NodeLookup::Outcome::kAmbiguous)
            return Stop(command, kScriptError, "mask " + path.strText + ": " + lookup.strProblem);
        if (!lookup.pNode) continue;  // a row gone from its list hides nothing
        masked.push_back(lookup.pNode);
        if (IsInSight(*lookup.pNode, m_host.Screen()))
            options.masks.push_back(PixelBox(*lookup.pNode, *view));
    }
    const std::string unsettled = Unsettled(*scene, masked);
    const bool late = TimedOut(command, now);
    if (!unsettled.empty() && !late) return Step::kWait;
    const std::string notSettled =
        unsettled.empty() ? "" : "the screen did not settle: " + unsettled;
    baseline::Picture actual = m_host.Capture();
    if (!actual) return Stop(command, kFailure, "found: no picture of the screen");

    if (m_bUpdateBaselines) {
        if (!notSettled.empty()) return Stop(command, kFailure, "found: " + notSettled);
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        if (!baseline::WritePng(actual.Surface(), file, error))
            return Stop(command, kFailure, "cannot write " + error);
        m_stepFiles.bUpdated = true;
        std::printf("baseline: %s\n", file.string().c_str());
        std::fflush(stdout);
        return Step::kDone;
    }

    const baseline::Comparison result =
        baseline::Compare(actual.Surface(), m_expected.Surface(), options);
    m_stepFiles.fShare = result.share;
    m_stepFiles.fTolerance = command.fTolerance;
    m_stepFiles.vtMasks = options.masks;
    if (result.passed && notSettled.empty()) return Step::kDone;
    // A baseline of another size never matches, however long the screen is given.
    if (!late && result.sizesMatch) return Step::kWait;

    const std::filesystem::path dir = ArtefactDir();
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    const baseline::MismatchFiles files{dir / (command.strText + ".actual.png"),
                                        dir / (command.strText + ".expected.png"),
                                        dir / (command.strText + ".diff.png")};
    std::string found = !result.sizesMatch ? result.error
                        : result.passed    ? notSettled
                                           : Percent(result.share) + " of the pixels differ (" +
                                              std::to_string(result.differing) + " of " +
                                              std::to_string(result.compared) + ", tolerance " +
                                              Percent(command.fTolerance) + ")" +
                                              (notSettled.empty() ? "" : ", and " + notSettled);
    if (baseline::WriteMismatch(actual.Surface(), m_expected.Surface(), options, files, error)) {
        m_stepFiles.strActual = files.actual.string();
        m_stepFiles.strExpected = files.expected.string();
        m_stepFiles.strDiff = files.diff.string();
        found += "; actual " + files.actual.string() + ", expected " + files.expected.string() +
                 ", diff " + files.diff.string();
    } else {
        found += "; no pictures: " + error;
    }
    return Stop(command, kFailure, "found: " + found);
}

}  // namespace desktop
