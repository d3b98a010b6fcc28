/*
 * Plays a parsed script against a running application, one command after another, on repeated
 * calls of Poll. Each command is expanded, handed to the method its table row names, and answers
 * with a Step: done moves on, wait has the same command tried again on the next Poll, stop ends
 * the run. The methods share the index of the current command, the times it began, the stack of
 * open retry blocks, the posted events and the files gathered for the current step. A failing
 * command goes through Stop, which either restarts the innermost retry block with attempts left or
 * records the message and status and finishes. Report closes each step and clears its files and
 * start time, so whatever belongs to a step has to be stored before it is called.
 */
#include "platform/desktop/script/ScriptRunner.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/desktop/baseline/MismatchFiles.h"
#include "platform/desktop/script/Gestures.h"
#include "platform/desktop/script/NodeCheck.h"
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

// The two statuses are handled differently by Stop: kFailure can restart a retry block and leaves
// a screenshot and a dump, while kScriptError ends the run at once, because repeating a wrong
// script would not mend it.
constexpr int kFailure = static_cast<int>(ExitStatus::kFailed);
constexpr int kScriptError = static_cast<int>(ExitStatus::kScriptError);

// The busy spinner of the screen's layout: shown while a request runs.
constexpr const char* kBusySpinner = "img_circle_progress";

// Seconds from a clock that does not jump when the system time is set. Its zero point is
// arbitrary, so only differences between two calls mean anything.
double WallClock() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The index is shared by m_events, m_sinceAction and the names in ExpectEvent, and the expect
// methods pass it as a literal, so all of them have to change together. With -1 the event is not
// recorded.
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

std::string EventText(const HostEvent& event) {
    std::string out;
    for (const auto& text : event.texts) out += (out.empty() ? "" : " | ") + QuotedText(text);
    return out;
}

// "line N", or for a sub-script's command the run lines that led to it and its file.
std::string Where(const ScriptCommand& command) {
    // Built from the command's own line number, which counts within its own file; that is why a
    // sub-script's command also needs the file in front.
    const std::string line = "line " + std::to_string(command.line);
    return command.calledFrom.empty() ? line : command.calledFrom + command.file + " " + line;
}

// The command with ${NAME} expanded in its texts, files, server lines and text selectors.
bool Expand(ScriptCommand& command, std::string& unset) {
    // Changes the command in place, so Poll passes a copy. The variables may be null, for a
    // command outside any run that sets some.
    const ScriptVariables* variables = command.variables.get();
    const auto expand = [&](std::string& text) {
        std::string out;
        if (!ExpandVariables(text, variables, out, unset)) return false;
        text = std::move(out);
        return true;
    };
    // The visitor is compiled once for each argument shape and expands whichever of these members
    // that shape has. A new shape using one of these names is expanded without further work; a
    // text member under another name would keep its ${NAME} unexpanded. For nodes the text
    // selector alone is expanded, not the path as written.
    return std::visit(
        [&](auto& shape) {
            // Once one expansion fails the rest are skipped, so `unset` keeps the name of the
            // first missing variable.
            bool ok = true;
            if constexpr (requires { shape.text; }) ok = ok && expand(shape.text);
            if constexpr (requires { shape.file; }) ok = ok && expand(shape.file);
            if constexpr (requires { shape.line; }) ok = ok && expand(shape.line);
            if constexpr (requires { shape.name; }) ok = ok && expand(shape.name);
            if constexpr (requires { shape.node; }) ok = ok && expand(shape.node.shownText);
            if constexpr (requires { shape.list; }) ok = ok && expand(shape.list.shownText);
            return ok;
        },
        command.args);
}

// "0.52%": a share of pixels, with enough digits that one pixel in a million shows.
std::string Percent(double share) {
    // Three significant digits rather than fixed decimals: a share of 0.0052 gives "0.52%", and
    // 0.000001 gives "0.0001%" where two decimals would show zero.
    char text[32];
    std::snprintf(text, sizeof text, "%.3g%%", share * 100);
    return text;
}

}  // namespace

// The request reader takes its socket from m_script, not from the parameter, which has been moved
// from by then. Members are initialised in the order they are declared, so m_script has to stay
// declared ahead of m_requests.
ScriptRunner::ScriptRunner(Script script, ScriptHost& host, std::string reportDir,
                           bool updateBaselines)
    : m_script(std::move(script)),
      m_host(host),
      m_requests(m_script.controlSocket),
      m_reportDir(std::move(reportDir)),
      m_updateBaselines(updateBaselines) {
    // A report that cannot be opened is mentioned on stderr and the script still runs; its result
    // does not depend on the report.
    std::string error;
    if (!m_reportDir.empty() && !m_report.Open(m_reportDir, error))
        std::fprintf(stderr, "tolvex: report: %s\n", error.c_str());
}

// Returns an empty string when no node is at fault. It is const and leaves the position and timing
// of the run alone, so it can be called before the first Poll.
std::string ScriptRunner::CheckAhead(engine::Node& root) const {
    // The host prints the first line after "tolvex: script "; the others say so themselves.
    std::string faults;
    for (const std::string& fault : CheckNodesAhead(m_script, root))
        faults += (faults.empty() ? "" : "\ntolvex: script ") + fault;
    return faults;
}

// The time is kept relative to the start of the script, or 0 for an event posted before the first
// Poll. Events are appended and not removed here, which keeps the indexes saved in m_sinceAction
// valid.
void ScriptRunner::OnHostEvent(const HostEvent& event) {
    const double at = m_scriptStarted < 0 ? 0 : m_host.Clock() - m_scriptStarted;
    if (const int list = EventList(event.kind); list >= 0)
        m_events[list].push_back(PostedEvent{event, at, false});
}

// Runs as many commands as finish straight away, then returns at the first one that has to wait or
// that stops the script. `now` is the application's time, and later calls carry on with the same
// command.
void ScriptRunner::Poll(double now) {
    if (m_scriptStarted < 0) m_scriptStarted = m_host.Clock();
    while (!m_finished) {
        // The comparison is >= because a jump to a block's end followed by the increment below can
        // pass the size by one when no end is found.
        if (m_next >= m_script.commands.size()) {
            m_finished = true;
            return;
        }
        const ScriptCommand& written = m_script.commands[m_next];
        // A command run before in this round (an advance, a swipe) may have moved the clock.
        now = std::max(now, m_host.Clock());
        if (m_started < 0) {
            // A negative m_started marks a command that has not been tried yet. Its start is taken
            // once, on the first try, so that the timeout covers all its tries together; the
            // separate m_stepStarted gives the report its duration.
            m_started = m_stepStarted = now;
            m_startedWall = WallClock();
            // What an action brings about is what later expectations of events look at.
            if (written.row->acts)
                for (int list = 0; list < 3; ++list) m_sinceAction[list] = m_events[list].size();
        }
        // The application gone, only waiting for its end makes sense.
        if (m_host.HasApplicationEnded() && !written.row->runsAfterEnd) {
            // Without artefacts, as there is no application left to picture. Stop does not retry
            // either once the application has ended.
            Stop(written, kFailure, "not reached: the application ended", false);
            return;
        }
        // The copy is expanded afresh on every try, while `written` keeps the ${NAME} form for the
        // report and for the next round.
        ScriptCommand command = written;
        // What earlier lines captured (server ... as KEY) stands beside the run's values.
        if (!m_captured.empty()) {
            // The variables are copied before adding to them, because the shared pointer may be
            // held by other commands of the same run. A captured value replaces a run's value of
            // the same name.
            auto variables = written.variables
                                 ? std::make_shared<ScriptVariables>(*written.variables)
                                 : std::make_shared<ScriptVariables>();
            for (const auto& [name, value] : m_captured) (*variables)[name] = value;
            command.variables = std::move(variables);
        }
        if (std::string unset; !Expand(command, unset)) {
            Stop(written, kScriptError, "${" + unset + "} is not set in the environment");
            return;
        }
        const Step step = RunCaught(command, now);
        // On a wait m_started is left as it is, so the timeout goes on counting. A restarted retry
        // block also arrives here as a wait, with m_next and m_started already reset by
        // RetryBlock.
        if (step != Step::kDone) return;
        Report(written, true);
        // Block commands set m_next themselves inside Run, and this increment then steps over the
        // line they chose: a failed if that jumps to the else at index 7 continues at 8.
        ++m_next;
        m_started = -1;
    }
}

// Charges the time limit to the command the script has reached. Nothing happens when the script
// has finished or has no command left, so a result already settled is not overwritten.
void ScriptRunner::TimeUp(double seconds) {
    if (m_finished || m_next >= m_script.commands.size()) return;
    char what[96];
    std::snprintf(what, sizeof what, "the flow did not end within %g s of the application's time",
                  seconds);
    Stop(m_script.commands[m_next], kFailure, what);
}

// Like TimeUp, this leaves a finished script alone. It asks for no screenshot or dump, since the
// command was not reached.
void ScriptRunner::Abandon(const std::string& why) {
    if (!m_finished && m_next < m_script.commands.size())
        Stop(m_script.commands[m_next], kFailure, "not reached: " + why, false);
}

// An exception thrown by a command becomes an ordinary failure of that command, with its line in
// the message, and can therefore start a retry block again like any other failure.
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
    // The table row of the command holds a pointer to one of this class's methods; all of them
    // share the signature used here, which is why several leave the time unnamed.
    return (this->*command.row->run)(command, now);
}

ScriptRunner::Step ScriptRunner::WaitVisible(const ScriptCommand& command, double now) {
    return WaitShown(command, true, now);
}

ScriptRunner::Step ScriptRunner::WaitHidden(const ScriptCommand& command, double now) {
    return WaitShown(command, false, now);
}

ScriptRunner::Step ScriptRunner::Advance(const ScriptCommand& command, double) {
    // This moves the application's clock within the current Poll, so the following command must
    // read the clock again instead of using the time Poll was called with.
    m_host.Advance(command.Args<SecondsArguments>().seconds);
    return Step::kDone;
}

ScriptRunner::Step ScriptRunner::Background(const ScriptCommand&, double) {
    m_host.EnterBackground();
    return Step::kDone;
}

ScriptRunner::Step ScriptRunner::Foreground(const ScriptCommand&, double) {
    m_host.EnterForeground();
    return Step::kDone;
}

ScriptRunner::Step ScriptRunner::RunLine(const ScriptCommand& command, double) {
    // Sub-scripts are put in place when the script's file is loaded.
    return Stop(command, kScriptError, "run needs a script read from its file");
}

ScriptRunner::Step ScriptRunner::SetTimeout(const ScriptCommand& command, double) {
    // Applies to the commands after this line that give no seconds of their own, until another
    // timeout line. Going back to the start of a retry block does not restore the earlier value.
    m_timeout = command.Args<SecondsArguments>().seconds;
    return Step::kDone;
}

// Finds the line that closes the block opened at `open`, counting nested blocks so that their ends
// are passed over. For if, retry, end, else, end at 0 to 4, starting from 0 with orElse gives 3,
// and starting from 3 without it gives 4.
size_t ScriptRunner::MatchingEnd(size_t open, bool orElse) const {
    size_t depth = 0;
    for (size_t i = open + 1; i < m_script.commands.size(); ++i) {
        const std::string_view name = m_script.commands[i].Name();
        if (name == "if" || name == "retry") {
            ++depth;
        } else if (name == "end") {
            if (depth == 0) return i;
            --depth;
        } else if (name == "else" && depth == 0 && orElse) {
            // An else at a greater depth belongs to a nested if and is ignored.
            return i;
        }
    }
    return m_script.commands.size();  // the parser saw every block closed
}

// Jumps land on the line after `to`: Poll moves past the line that ran.
ScriptRunner::Step ScriptRunner::IfVisible(const ScriptCommand& command, double) {
    // Looks once and does not wait: a node that is missing or out of sight selects the other
    // branch at once. An ambiguous path is an error, because either answer would be a guess.
    const NodeLookup lookup = Find(command.Args<IfArguments>().node);
    if (lookup.outcome == NodeLookup::Outcome::kAmbiguous)
        return Stop(command, kScriptError, lookup.problem);
    if (!lookup.node || !IsShown(*lookup.node, m_host.Screen())) m_next = MatchingEnd(m_next, true);
    return Step::kDone;
}

ScriptRunner::Step ScriptRunner::Else(const ScriptCommand&, double) {
    // Reached by running to the end of the branch that was taken, as a failed if lands behind the
    // else. The else branch is therefore skipped here.
    m_next = MatchingEnd(m_next, false);
    return Step::kDone;
}

ScriptRunner::Step ScriptRunner::Retry(const ScriptCommand& command, double) {
    // Stores the index of the retry line, the number of the current attempt and the number
    // allowed. The first pass through the block already counts as attempt 1.
    m_retries.push_back({m_next, 1, command.Args<RetryArguments>().attempts});
    return Step::kDone;
}

ScriptRunner::Step ScriptRunner::EndBlock(const ScriptCommand& command, double) {
    // The end of an if must not touch the stack, or a failure later in the surrounding retry block
    // would find its entry gone.
    if (command.Args<EndArguments>().endsRetry && !m_retries.empty()) m_retries.pop_back();
    return Step::kDone;
}

// Returns false when no open block has an attempt left. With 3 attempts, the failures of attempts
// 1 and 2 restart the block and the third drops it, so the failure passes to the block around it.
// When an outer block restarts, the inner retry line runs again and starts a new count.
bool ScriptRunner::RetryBlock(const ScriptCommand& command, const std::string& what) {
    while (!m_retries.empty() && m_retries.back().attempt >= m_retries.back().attempts)
        m_retries.pop_back();
    if (m_retries.empty()) return false;
    OpenRetry& retry = m_retries.back();
    ++retry.attempt;
    const ScriptCommand& line = m_script.commands[retry.start];
    // The message goes through m_message because Report reads it from there for a failed step. It
    // is cleared afterwards, so the abandoned attempt does not show as the script's final message.
    m_message = "tolvex: " + std::string(command.calledFrom.empty() ? "script " : "") +
                Where(command) + ": " + command.source + ": " + what + "; again from " +
                Where(line) + ", attempt " + std::to_string(retry.attempt) + " of " +
                std::to_string(retry.attempts);
    std::fprintf(stderr, "%s\n", m_message.c_str());
    Report(command, false);
    m_message.clear();
    // Continues behind the retry line: running that line again would push a second entry for the
    // same block and reset its count.
    m_next = retry.start + 1;
    // The command tried next gets a fresh start time and with it the full timeout.
    m_started = -1;
    return true;
}

ScriptRunner::Step ScriptRunner::Quit(const ScriptCommand& command, double) {
    // Reports itself, because Poll leaves on a stop before it gets to its own Report. The status
    // is not touched.
    Report(command, true);
    m_finished = true;
    return Step::kStop;
}

// The limit is the command's own seconds if it has any, else m_timeout. It is held against both
// the application's clock and real time, so a command still ends if the application's clock stands
// still. With a limit of 0 the first try is already late, giving exactly one look.
bool ScriptRunner::TimedOut(const ScriptCommand& command, double now) const {
    const auto* wait = std::get_if<WaitArguments>(&command.args);
    const double limit = wait && wait->seconds >= 0 ? wait->seconds : m_timeout;
    return now - m_started >= limit || WallClock() - m_startedWall >= limit;
}

NodeLookup ScriptRunner::Find(const NodePath& path) {
    engine::Scene* scene = m_host.Engine().GetRunningScene();
    // Having no scene counts as a missing node, so callers that wait keep waiting for a scene to
    // appear, and a wait for something hidden is satisfied.
    if (!scene) return NodeLookup{NodeLookup::Outcome::kMissing, nullptr, "no scene is running"};
    return FindNode(*scene, path, m_host.Screen());
}

// Idle: the loop runs, no animation (the busy spinner among them) and no deferred action
// is pending.
bool ScriptRunner::IsBusy() {
    // Touches are held back while this is true. It counts every running action in the application,
    // in contrast to Unsettled, which leaves out masked nodes.
    engine::UiEngine& engine = m_host.Engine();
    return engine.IsLoopStopped() || engine.GetActionManager().Size() > 0 ||
           engine.GetScheduler().HasPendingOnce();
}

// The common exit for commands that cannot go on. It returns kWait instead of kStop when a retry
// block took the failure over, so callers have to pass the result on and not assume the script has
// ended.
ScriptRunner::Step ScriptRunner::Stop(const ScriptCommand& command, int status,
                                      const std::string& what, bool artefacts) {
    // A failure inside retry starts its block again, while the application runs.
    if (status == kFailure && !m_host.HasApplicationEnded() && RetryBlock(command, what))
        return Step::kWait;
    // Written before Report is called, since the artefacts enter their paths in m_stepFiles, which
    // Report copies and then empties.
    const std::string more = status == kFailure && artefacts ? WriteFailureArtefacts() : "";
    m_message = "tolvex: " + std::string(command.calledFrom.empty() ? "script " : "") +
                Where(command) + ": " +
                ShownWithVariables(command.source, command.variables.get()) + ": " + what + more;
    std::fprintf(stderr, "%s\n", m_message.c_str());
    Report(command, false);
    m_status = status;
    m_finished = true;
    return Step::kStop;
}

std::filesystem::path ScriptRunner::ArtefactDir() const {
    // Without a report the pictures and dumps go to "out" under the current directory.
    return m_reportDir.empty() ? "out" : m_reportDir;
}

// Tries the screenshot and the dump independently, so one can fail and the other still be kept.
// Failures turn into words for the message and do not hide the failure being reported.
std::string ScriptRunner::WriteFailureArtefacts() {
    const std::filesystem::path dir = ArtefactDir();
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    const std::string shot = (dir / kFailureShotFile).string();
    const std::string dump = (dir / kFailureDumpFile).string();
    std::string error, words;
    if (m_host.Screenshot(shot, error)) {
        m_stepFiles.screenshot = shot;
        words = "; screenshot " + shot;
    } else {
        words = "; no screenshot: " + error;
    }
    if (WriteDump(dump, error)) {
        m_stepFiles.dump = dump;
        words += ", dump " + dump;
    } else {
        words += ", no dump: " + error;
    }
    return words;
}

// Adds one record for each finished command and for each failure, including those that a retry
// block takes over, so a line inside retry can appear several times.
void ScriptRunner::Report(const ScriptCommand& command, bool passed) {
    const double now = m_host.Clock();
    // Both starts can still be unset when the script is stopped before the command was first
    // tried; the step then begins now and lasts 0 seconds.
    if (m_scriptStarted < 0) m_scriptStarted = now;
    if (m_stepStarted < 0) m_stepStarted = now;
    // Raised before the step screenshot, whose file name uses the number.
    ++m_stepsReported;
    // A step that already has a screenshot, from its own command or from a failure, does not get a
    // second one.
    if (m_stepScreenshots && m_stepFiles.screenshot.empty()) StepScreenshot();
    StepRecord step;
    step.file = command.file;
    step.line = command.line;
    step.command = command.source;
    step.start = m_stepStarted - m_scriptStarted;
    step.seconds = now - m_stepStarted;
    step.passed = passed;
    if (!passed) step.message = m_message;
    step.screenshot = m_stepFiles.screenshot;
    step.dump = m_stepFiles.dump;
    step.baseline = m_stepFiles.baseline;
    step.share = m_stepFiles.share;
    step.tolerance = m_stepFiles.tolerance;
    for (const baseline::MaskBox& box : m_stepFiles.masks)
        step.masks.push_back({box.x, box.y, box.width, box.height});
    step.updated = m_stepFiles.updated;
    step.actual = m_stepFiles.actual;
    step.expected = m_stepFiles.expected;
    step.diff = m_stepFiles.diff;
    m_report.Add(step);
    // Cleared so that the next step does not inherit these files. The results of the current step
    // have to be stored before this point.
    m_stepFiles = {};
    m_stepStarted = -1;
}

// Writes a picture of the screen for this step when it differs from the last one written. Failure
// is at most a note on stderr and does not affect the step.
void ScriptRunner::StepScreenshot() {
    if (m_reportDir.empty()) return;
    image::Image shot = m_host.Capture();
    if (!shot) return;
    // An unchanged screen leaves a gap in the numbering: if step 2 looks like step 1, the files
    // are steps/0001.png and then steps/0003.png.
    if (m_lastStepShot && image::SamePixels(shot, m_lastStepShot)) return;
    char name[32];
    std::snprintf(name, sizeof name, "steps/%04d.png", m_stepsReported);
    const std::filesystem::path file = std::filesystem::path(m_reportDir) / name;
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::string error;
    if (!shot.WritePng(file, error)) {
        std::fprintf(stderr, "tolvex: no step screenshot: %s\n", error.c_str());
        return;
    }
    m_stepFiles.screenshot = file.string();
    // Remembered only after a successful write, so that a picture that could not be saved does not
    // suppress the same picture at the next step.
    m_lastStepShot = std::move(shot);
}

// Explains for a failure message why a node was not found as expected. For a node that does not
// exist, the lookup's own explanation is returned.
std::string ScriptRunner::Describe(const NodePath& path) {
    const NodeLookup lookup = Find(path);
    if (!lookup.node) return lookup.problem;
    // Climbs from the node to the root, because a hidden or transparent ancestor keeps the node
    // out of sight too. The cause nearest to the node is named, and at each level hidden comes
    // before transparent and transparent before moving.
    for (const engine::Node* at = lookup.node; at; at = at->GetParent()) {
        const std::string name = at->GetName().empty() ? "its parent" : at->GetName();
        if (!at->IsVisible()) return name + " is hidden";
        if (at->GetOpacity() == 0) return name + " is transparent";
        if (at->GetNumberOfRunningActions() > 0) return name + " is still moving";
    }
    const engine::Rect box = lookup.node->GetWorldBoundingBox();
    char where[160];
    std::snprintf(where, sizeof where, "at (%.0f, %.0f) size %.0fx%.0f", box.origin.x, box.origin.y,
                  box.size.width, box.size.height);
    return IsShown(*lookup.node, m_host.Screen()) ? std::string("shown ") + where
                                                  : std::string("outside the screen ") + where;
}

ScriptRunner::Step ScriptRunner::WaitShown(const ScriptCommand& command, bool shown, double now) {
    const NodePath& path = command.Args<WaitArguments>().node;
    const NodeLookup lookup = Find(path);
    if (lookup.outcome == NodeLookup::Outcome::kAmbiguous)
        return Stop(command, kScriptError, lookup.problem);
    // Hidden means gone from the scene, or settled out of sight: a panel still sliding
    // out is neither shown nor hidden yet.
    const bool missing = lookup.outcome == NodeLookup::Outcome::kMissing;
    const bool done = shown ? lookup.node && IsShown(*lookup.node, m_host.Screen())
                            : missing || (lookup.node && !IsMoving(*lookup.node) &&
                                          !IsShown(*lookup.node, m_host.Screen()));
    // The condition is looked at before the clock, so a state reached just as the time runs out
    // still passes. The timeout commands below follow the same order.
    if (done) return Step::kDone;
    if (!TimedOut(command, now)) return Step::kWait;
    return Stop(command, kFailure, "found: " + Describe(path));
}

// Sets `node` only when it returns kDone. Callers test the pointer and otherwise return the step
// unchanged, which covers waiting, a stop and a restarted retry block.
ScriptRunner::Step ScriptRunner::WhenTouchable(const ScriptCommand& command, const NodePath& path,
                                               double now, engine::Node*& node) {
    const NodeLookup lookup = Find(path);
    if (lookup.outcome == NodeLookup::Outcome::kAmbiguous)
        return Stop(command, kScriptError, lookup.problem);
    const bool shown = lookup.node && IsShown(*lookup.node, m_host.Screen());
    // Being shown is not enough: a touch during a running animation or a pending deferred action
    // could hit a screen that is about to change.
    if (shown && !IsBusy()) {
        node = lookup.node;
        return Step::kDone;
    }
    if (!TimedOut(command, now)) return Step::kWait;
    std::string found = Describe(path);
    // A node that is shown was held up by the busy check alone, so its position would explain
    // nothing; the message says what kept the touch waiting.
    if (shown)
        found = m_host.Engine().IsLoopStopped() ? "the application is in the background"
                                                : "the application stays busy";
    return Stop(command, kFailure, "found: " + found);
}

namespace {

std::string NameOrKind(const engine::Node& node) {
    return node.GetName().empty() ? std::string("a ") + KindOf(node) : node.GetName();
}

std::string BoxText(const engine::Rect& box) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.0f, %.0f) size %.0fx%.0f", box.origin.x, box.origin.y,
                  box.size.width, box.size.height);
    return text;
}

std::string PointText(engine::Vec2 point) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.0f, %.0f)", point.x, point.y);
    return text;
}

// Swipes `list` so that `box` (inside it, partly cut off) comes wholly in, or as far as
// the list goes; false when it cannot (the box is larger than the list).
bool BringIntoList(const engine::ListView& list, const engine::Rect& box, Gestures& finger) {
    constexpr float kMargin = 8;
    const engine::Rect clip = list.GetWorldBoundingBox();
    const bool across = list.GetDirection() == engine::ListDirection::kHorizontal;
    const float length = across ? box.size.width : box.size.height;
    // A box longer than the list could not be brought wholly in by any swipe, so none is made and
    // the caller has to decide what to do.
    if (length > (across ? clip.size.width : clip.size.height)) return false;
    // How far the content must move (positive: up, or left).
    const float low = across ? clip.MinX() - box.MinX() : clip.MinY() - box.MinY();
    // Y grows upwards here. For a list from y 100 to 500, a row from 60 to 120 has low = 40 and
    // moves up by 48; a row from 470 to 530 has low = -370 and high = 30 and moves down by 38. In
    // a horizontal list a row cut off at the left moves right. The extra kMargin carries it clear
    // of the edge.
    const float high = across ? box.MaxX() - clip.MaxX() : box.MaxY() - clip.MaxY();
    const float move = low > 0 ? low + kMargin : -(high + kMargin);
    const Direction way = across ? (move > 0 ? Direction::kRight : Direction::kLeft)
                                 : (move > 0 ? Direction::kUp : Direction::kDown);
    // The finger starts at the middle of the list and travels as far as the content has to move.
    finger.Swipe(clip.Center(), Gestures::SwipeEnd(clip.Center(), way, std::abs(move)));
    return true;
}

}  // namespace

// Serves the commands that put a finger on a node, told apart by name or by argument shape. The
// order is: find, wait until touchable, deal with clipping, then touch.
ScriptRunner::Step ScriptRunner::Touch(const ScriptCommand& command, double now) {
    const std::string_view name = command.Name();
    const bool typing = name == "type" || name == "clear";
    const NodePath& path = *NodesOf(command.args).front();
    // Checked ahead of the wait, so that typing into something that is no text field is reported
    // at once as a script error and not after a timeout. A node that does not exist yet passes and
    // is waited for.
    if (const NodeLookup lookup = Find(path);
        typing && lookup.node && !dynamic_cast<engine::TextField*>(lookup.node))
        return Stop(command, kScriptError,
                    path.text + " is a " + KindOf(*lookup.node) + ", not a text field");
    engine::Node* node = nullptr;
    if (const Step step = WhenTouchable(command, path, now, node); !node) return step;
    engine::TouchDispatcher& touches = m_host.Engine().GetTouchDispatcher();
    Gestures finger(touches, m_host);
    const engine::Rect box = node->GetWorldBoundingBox();
    const engine::Vec2 centre = box.Center();
    // A row partly outside its list comes wholly in before a tap; any other touch whose
    // point lies outside a clipping ancestor fails, naming it, instead of missing.
    if (const engine::Node* clip = CuttingClip(*node)) {
        const auto* list = dynamic_cast<const engine::ListView*>(clip);
        const bool taps = name == "tap" || typing;
        // After the swipe the row has moved and `box` is out of date, so the command waits and
        // measures again on the next Poll. The timeout check ends the swiping when the list can go
        // no further; the touch is then judged by its centre.
        if (taps && list && !TimedOut(command, now) && BringIntoList(*list, box, finger))
            return Step::kWait;
        // A node that is cut off can still be touched as long as its centre lies inside the
        // clipping ancestor.
        if (!clip->GetWorldBoundingBox().Contains(centre))
            return Stop(command, kFailure,
                        "the touch at " + PointText(centre) + " would land outside " +
                            NameOrKind(*clip) + " at " + BoxText(clip->GetWorldBoundingBox()) +
                            ", which clips " + path.text + " at " + BoxText(box));
    }
    if (name == "tap-cancel") {
        finger.TapCancel(box, m_host.Screen());
        return Step::kDone;
    }
    if (const auto* hold = std::get_if<HoldArguments>(&command.args)) {
        finger.Hold(centre, hold->seconds);
        return Step::kDone;
    }
    if (const auto* swipe = std::get_if<SwipeArguments>(&command.args)) {
        // Negative points mean that the script gave no distance; 0 is a distance like any other.
        const float points =
            swipe->points >= 0 ? static_cast<float>(swipe->points) : kDefaultSwipePoints;
        finger.Swipe(centre, Gestures::SwipeEnd(centre, swipe->direction, points));
        return Step::kDone;
    }
    const std::vector<engine::Widget*> under = touches.WidgetsAt(centre);
    touches.Tap(centre);
    if (!typing) return Step::kDone;
    engine::TextField* field = touches.GetFocusedField();
    // Text goes to the focused field, whichever that is. Unless the tap gave the focus to this
    // very node, the command would change another field or none.
    if (field != node)
        return Stop(
            command, kFailure,
            "the tap went to " + (under.empty() ? std::string("nothing") : NameOrKind(*under[0])));
    // Clearing sets the field's string directly, while typing goes through the host as input from
    // the keyboard would.
    if (name == "clear")
        field->SetString("");
    else
        m_host.Type(command.Args<NodeTextArguments>().text);
    return Step::kDone;
}

// Makes at most one swipe per Poll and then waits, so that every decision is based on where the
// list has come to rest.
ScriptRunner::Step ScriptRunner::ScrollUntilVisible(const ScriptCommand& command, double now) {
    const ScrollArguments& args = command.Args<ScrollArguments>();
    // A missing target is no error here, since a row may come into being only when the list gets
    // near it.
    const NodeLookup target = Find(args.node);
    if (target.outcome == NodeLookup::Outcome::kAmbiguous)
        return Stop(command, kScriptError, target.problem);
    // Done once wholly inside its list: a row half in is in sight, not yet for a tap.
    if (target.node && IsShown(*target.node, m_host.Screen()) && !CuttingClip(*target.node))
        return Step::kDone;
    // Also what ends the search when the target is not in the list: the swipes go on until the
    // time is up.
    if (TimedOut(command, now)) return Stop(command, kFailure, "found: " + Describe(args.node));
    engine::Node* node = nullptr;
    // This waits for the list to be at rest after the previous swipe, because a scroll under way
    // would falsify the next measurement.
    if (const Step step = WhenTouchable(command, args.list, now, node); !node) return step;
    // Null when the named node is not a list view. It can still be swiped, and is then treated as
    // scrolling vertically.
    const auto* list = dynamic_cast<const engine::ListView*>(node);
    Gestures finger(m_host.Engine().GetTouchDispatcher(), m_host);
    // Once the target is partly in sight, and this list is what cuts it off, it is brought in by
    // the exact distance. Another half-list swipe could carry it out at the other side.
    if (target.node && list && IsShown(*target.node, m_host.Screen()) &&
        CuttingClip(*target.node) == node) {
        BringIntoList(*list, target.node->GetWorldBoundingBox(), finger);
        return Step::kWait;
    }
    // The finger moves against the way the list is searched, by half the list: what was
    // at its edge comes to its middle.
    const bool across = list && list->GetDirection() == engine::ListDirection::kHorizontal;
    // Searching down means towards the later rows: the finger goes up in a vertical list and left
    // in a horizontal one. A list 400 points high is swiped by 200, so no row is passed over
    // between two looks.
    const bool further = args.direction == Direction::kDown;
    const Direction way = across ? (further ? Direction::kLeft : Direction::kRight)
                                 : (further ? Direction::kUp : Direction::kDown);
    const engine::Rect box = node->GetWorldBoundingBox();
    const float points = (across ? box.size.width : box.size.height) / 2;
    finger.Swipe(box.Center(), Gestures::SwipeEnd(box.Center(), way, points));
    return Step::kWait;
}

// An empty result means shown. Otherwise the reason nearest to the node is returned, and if
// neither the node nor an ancestor is hidden, transparent or moving, its place must be the cause.
std::string ScriptRunner::NotShown(const engine::Node& node) {
    if (IsShown(node, m_host.Screen())) return "";
    for (const engine::Node* at = &node; at; at = at->GetParent()) {
        const std::string name = at->GetName().empty() ? "its parent" : at->GetName();
        if (!at->IsVisible()) return "hidden (" + name + " is hidden)";
        if (at->GetOpacity() == 0) return "hidden (" + name + " is transparent)";
        if (at->GetNumberOfRunningActions() > 0)
            return "not settled (" + name + " is still moving)";
    }
    return "not shown (outside the screen or its list, at " + BoxText(node.GetWorldBoundingBox()) +
           ")";
}

// Handles two expectations, told apart by argument shape: a text to be equal to what the node
// shows, or whether a widget is bright. In both, the node must be shown before its content counts.
ScriptRunner::Step ScriptRunner::ExpectNode(const ScriptCommand& command, double now) {
    const NodePath& path = *NodesOf(command.args).front();
    const NodeLookup lookup = Find(path);
    if (lookup.outcome == NodeLookup::Outcome::kAmbiguous)
        return Stop(command, kScriptError, lookup.problem);
    // `found` carries the reason for not passing yet: first the lookup's, then why the node is not
    // shown, and at last the value that differed. Empty after NotShown means that the content can
    // be compared.
    std::string found = lookup.problem;
    if (lookup.node) found = NotShown(*lookup.node);
    if (lookup.node && found.empty()) {
        if (const auto* text = std::get_if<NodeTextArguments>(&command.args)) {
            std::string shown;
            // A node of a kind that has no text will not gain one by waiting, so this is a script
            // error at once.
            if (!ShownText(*lookup.node, shown))
                return Stop(command, kScriptError,
                            path.text + " is a " + KindOf(*lookup.node) + " without text");
            if (shown == text->text) return Step::kDone;
            found = QuotedText(shown);
        } else {
            auto* widget = dynamic_cast<engine::Widget*>(lookup.node);
            if (!widget)
                return Stop(command, kScriptError,
                            path.text + " is a " + KindOf(*lookup.node) + ", not a widget");
            if (widget->IsBright() == command.Args<NodeYesNoArguments>().yes) return Step::kDone;
            found = widget->IsBright() ? "bright" : "dim";
        }
    }
    if (!TimedOut(command, now)) return Step::kWait;
    return Stop(command, kFailure, "found: " + found);
}

ScriptRunner::Step ScriptRunner::ExpectBusy(const ScriptCommand& command, double now) {
    // With no scene, or no node of the spinner's name, the screen counts as not busy, so expecting
    // "no" passes immediately.
    const bool want = command.Args<YesNoArguments>().yes;
    engine::Scene* scene = m_host.Engine().GetRunningScene();
    const engine::Node* spinner = scene ? scene->FindNodeByName(kBusySpinner) : nullptr;
    // In sight, moving or not: the spinner turns for as long as it is shown.
    const bool busy = spinner && IsInSight(*spinner, m_host.Screen());
    if (busy == want) return Step::kDone;
    if (!TimedOut(command, now)) return Step::kWait;
    return Stop(command, kFailure,
                std::string("found: ") + (busy ? "the busy spinner shown" : "no busy spinner"));
}

ScriptRunner::Step ScriptRunner::ExpectToast(const ScriptCommand& command, double now) {
    return ExpectEvent(command, now, 0);
}

ScriptRunner::Step ScriptRunner::ExpectNoti(const ScriptCommand& command, double now) {
    return ExpectEvent(command, now, 1);
}

ScriptRunner::Step ScriptRunner::ExpectCall(const ScriptCommand& command, double now) {
    return ExpectEvent(command, now, 2);
}

// Looks for a posted event of one kind that has the expected text among its texts. The comparison
// is of whole texts, not of parts.
ScriptRunner::Step ScriptRunner::ExpectEvent(const ScriptCommand& command, double now, int list) {
    const EventArguments& args = command.Args<EventArguments>();
    auto& events = m_events[list];
    // Without `any`, events from before the last acting command are left out: if 2 toasts had been
    // posted when a tap began, the search starts at index 2. This keeps an old toast from
    // satisfying the expectation for a new tap.
    const size_t first = args.any ? 0 : m_sinceAction[list];
    for (size_t i = first; i < events.size(); ++i) {
        if (events[i].matched) continue;
        const auto& texts = events[i].event.texts;
        if (std::find(texts.begin(), texts.end(), args.text) == texts.end()) continue;
        // Each event satisfies one expectation, so two equal toasts are needed for two equal
        // lines. The mark stays when a retry block starts again.
        events[i].matched = true;
        return Step::kDone;
    }
    if (!TimedOut(command, now)) return Step::kWait;
    static const char* const kNames[] = {"toast", "notification", "call"};
    std::string found;
    // The message lists the whole history, including events that were passed over and why, so that
    // a toast posted too early can be told from one that never came.
    for (size_t i = 0; i < events.size(); ++i) {
        char when[64];
        std::snprintf(when, sizeof when, " at %.1f s", events[i].at);
        found += std::string(found.empty() ? "" : "; ") + EventText(events[i].event) + when +
                 (events[i].matched ? " (matched already)"
                  : i < first       ? " (before the last action)"
                                    : "");
    }
    return Stop(command, kFailure,
                std::string("found: no ") + kNames[list] + " that matches" +
                    (args.any ? "" : " since the last action began") +
                    (found.empty() ? "; none was posted" : "; posted: " + found));
}

ScriptRunner::Step ScriptRunner::ExpectExit(const ScriptCommand& command, double now) {
    if (m_host.HasApplicationEnded()) return Step::kDone;
    if (!TimedOut(command, now)) return Step::kWait;
    return Stop(command, kFailure, "found: the application still runs");
}

ScriptRunner::Step ScriptRunner::ExpectRequest(const ScriptCommand& command, double now) {
    const RequestArguments& args = command.Args<RequestArguments>();
    std::string error, match;
    // A failed refresh is not waited out: the command fails at once, though a retry block around
    // it may try again.
    if (!m_requests.Refresh(args.code, error)) return Stop(command, kFailure, "error: " + error);
    if (m_requests.TakeNext(args.code, args.text, match)) return Step::kDone;
    if (!TimedOut(command, now)) return Step::kWait;
    return Stop(command, kFailure, "found: " + m_requests.DescribeNew(args.code));
}

ScriptRunner::Step ScriptRunner::Server(const ScriptCommand& command, double) {
    const ServerArguments& args = command.Args<ServerArguments>();
    std::string answer, error;
    // A command the server refuses is a failure and can be retried, whereas a reply without the
    // value to be captured is a script error and cannot.
    if (!m_requests.RunCommand(args.line, answer, error))
        return Stop(command, kFailure, "error: " + error);
    if (!args.capture.empty()) {
        if (answer.empty())
            return Stop(command, kScriptError,
                        "as " + args.capture + ": the server's reply has no value to keep");
        // Stays set for the rest of the script, where Poll offers it to later commands as ${NAME}.
        // Running the line again in a retry block replaces the old value.
        m_captured[args.capture] = UnescapeRequestText(answer);
    }
    return Step::kDone;
}

bool ScriptRunner::WriteDump(const std::string& file, std::string& error) {
    engine::Scene* scene = m_host.Engine().GetRunningScene();
    if (!scene) {
        error = "cannot write " + file + ": no scene";
        return false;
    }
    // ReplaceFile leaves its reason in `error`, which the line below only completes.
    if (ReplaceFile(file, DumpTree(*scene, m_host.Screen(), m_host.Shade()) + "\n", error))
        return true;
    error = "cannot write " + error;
    return false;
}

ScriptRunner::Step ScriptRunner::Write(const ScriptCommand& command, double) {
    const std::string& name = command.Args<FileArguments>().file;
    const std::filesystem::path file(name);
    std::error_code ignored;
    // A bare file name has no folder to create. If creating one fails, the write that follows
    // reports it.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
    std::string error;
    if (command.Name() == "screenshot") {
        if (!m_host.Screenshot(name, error)) return Stop(command, kFailure, error);
        m_stepFiles.screenshot = name;
        std::printf("screenshot: %s\n", name.c_str());
        // Output to a pipe is buffered, so without the flush a program reading it would learn of
        // the file much later.
        std::fflush(stdout);
        return Step::kDone;
    }
    if (!WriteDump(name, error)) return Stop(command, kFailure, error);
    m_stepFiles.dump = name;
    return Step::kDone;
}

// One recording at a time; the host writes one still running when the script ends.
ScriptRunner::Step ScriptRunner::Record(const ScriptCommand& command, double) {
    // The argument shape tells the two commands apart: with a file a recording starts, without one
    // it stops. m_recording holds the name of the running one and is empty when there is none.
    std::string error;
    if (const auto* file = std::get_if<FileArguments>(&command.args)) {
        if (!m_recording.empty())
            return Stop(command, kScriptError,
                        "the recording into " + m_recording + " still runs: stop-record first");
        if (!m_host.StartRecording(file->file, error)) return Stop(command, kFailure, error);
        // Set after the host has started, so that a failed start does not block the next attempt.
        m_recording = file->file;
        return Step::kDone;
    }
    if (m_recording.empty())
        return Stop(command, kScriptError, "no recording runs (record FILE.webp starts one)");
    // Cleared before the host is asked, so a stop that fails does not leave the script believing
    // that a recording still runs.
    m_recording.clear();
    if (!m_host.StopRecording(error)) return Stop(command, kFailure, error);
    return Step::kDone;
}

// Keeps the list of nodes that later screenshot comparisons ignore. Without a node the whole list
// is emptied; otherwise one is added or taken out. Paths are stored, not nodes, because the scene
// may be rebuilt in between.
ScriptRunner::Step ScriptRunner::Mask(const ScriptCommand& command, double) {
    const auto* node = std::get_if<NodeArguments>(&command.args);
    if (!node) {
        m_masks.clear();
        return Step::kDone;
    }
    const NodePath& path = node->node;
    // The text selector is compared after expansion, so one written path with two different
    // variable values makes two masks.
    const auto same = [&path](const NodePath& mask) {
        return mask.text == path.text && mask.shownText == path.shownText;
    };
    const auto it = std::find_if(m_masks.begin(), m_masks.end(), same);
    if (command.Name() == "mask") {
        // Masking a node twice keeps one entry, so a single unmask is enough to remove it.
        if (it == m_masks.end()) m_masks.push_back(path);
        return Step::kDone;
    }
    if (it == m_masks.end()) return Stop(command, kScriptError, path.text + " is not masked");
    m_masks.erase(it);
    return Step::kDone;
}

// Returns what keeps the screen from being compared, or an empty string when it is at rest. Nodes
// in `masked` are passed to the search for movement, so that an animation under a mask does not
// hold up the comparison.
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
    const std::string flow = m_script.file.empty() ? "FLOW" : m_script.file;
    // baselines/WxH/NAME.png in the flow's folder.
    std::filesystem::path folder = file.parent_path().parent_path().parent_path();
    // For a relative path such as baselines/1080x1920/home.png nothing is left after three steps
    // up, which means the current directory.
    if (folder.empty()) folder = ".";
    std::error_code ec;
    // Links are resolved before the prefix is tested, so a folder that merely links into /usr
    // counts as installed too.
    const std::string real = std::filesystem::weakly_canonical(folder, ec).string();
    if (!real.starts_with("/usr/") && access(folder.c_str(), W_OK) == 0)
        return "make it with tolvex test --update-baselines " + flow;
    const std::string name = std::filesystem::path(flow).filename().string();
    return "nothing is written into " + folder.string() + ": copy the flows (cp -r " +
           folder.string() + " my-flows) and make it there with tolvex test --update-baselines " +
           "my-flows/" + name;
}

// Keeps the last baseline read, since an expectation that waits asks for the same file on every
// Poll. A file changed on disk meanwhile is not read again, while a failed read is not kept and is
// tried anew.
bool ScriptRunner::LoadExpected(const std::filesystem::path& file, std::string& error) {
    if (m_expected && m_expectedFile == file) return true;
    m_expectedFile = file;
    std::error_code problem;
    if (!std::filesystem::exists(file, problem)) {
        // The picture of the previous baseline is dropped, as m_expectedFile already names the new
        // file and the two would otherwise seem to belong together.
        m_expected = {};
        error = "no baseline " + file.string() + ": " + BaselineHint(file);
        return false;
    }
    m_expected = image::Image::ReadPng(file, error);
    if (!m_expected) error = "baseline " + error;
    return static_cast<bool>(m_expected);
}

// Waits until the screen is at rest and matches the stored picture, or stores a new one in update
// mode. The scene, masks and picture are taken anew on each Poll, so nothing measured on an
// earlier try is reused except the loaded baseline.
ScriptRunner::Step ScriptRunner::ExpectScreenshot(const ScriptCommand& command, double now) {
    const BaselineArguments& args = command.Args<BaselineArguments>();
    engine::Scene* scene = m_host.Engine().GetRunningScene();
    const engine::View* view = m_host.Engine().GetView();
    if (!scene || !view) return Stop(command, kFailure, "found: no scene is running");
    const engine::Size frame = view->GetFrameSize();
    // The frame size is part of the path, so each screen size has its own baseline. The folder is
    // derived from the command's own file, which for a sub-script is not the main flow.
    const std::filesystem::path file = BaselineFile(command.file, static_cast<int>(frame.width),
                                                    static_cast<int>(frame.height), args.name);
    // Entered before the first possible failure, so that the report names the baseline even when
    // it is missing.
    m_stepFiles.baseline = file.string();
    std::string error;
    // Waiting would not produce a missing baseline, so this fails at once. In update mode the old
    // picture is not needed and may be absent or unreadable.
    if (!m_updateBaselines && !LoadExpected(file, error)) return Stop(command, kFailure, error);

    baseline::CompareOptions options;
    options.tolerance = args.tolerance;
    std::vector<const engine::Node*> masked;
    for (const NodePath& path : m_masks) {
        const NodeLookup lookup = Find(path);
        if (lookup.outcome == NodeLookup::Outcome::kAmbiguous)
            return Stop(command, kScriptError, "mask " + path.text + ": " + lookup.problem);
        if (!lookup.node) continue;  // a row gone from its list hides nothing
        // A masked node out of sight still counts as masked for the movement check, but adds no
        // box to the comparison.
        masked.push_back(lookup.node);
        if (IsInSight(*lookup.node, m_host.Screen()))
            options.masks.push_back(PixelBox(*lookup.node, view->GetShowAll()));
    }
    const std::string unsettled = Unsettled(*scene, masked);
    const bool late = TimedOut(command, now);
    // An unsettled screen is not captured while there is time. Once late, the method goes on, so
    // that the failure comes with pictures and numbers.
    if (!unsettled.empty() && !late) return Step::kWait;
    const std::string notSettled =
        unsettled.empty() ? "" : "the screen did not settle: " + unsettled;
    image::Image actual = m_host.Capture();
    if (!actual) return Stop(command, kFailure, "found: no picture of the screen");

    if (m_updateBaselines) {
        // A picture taken in motion is not stored, because later runs could hardly reproduce it.
        if (!notSettled.empty()) return Stop(command, kFailure, "found: " + notSettled);
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        if (!actual.WritePng(file, error)) return Stop(command, kFailure, "cannot write " + error);
        m_stepFiles.updated = true;
        std::printf("baseline: %s\n", file.string().c_str());
        std::fflush(stdout);
        return Step::kDone;
    }

    const baseline::Comparison result =
        baseline::Compare(actual.Surface(), m_expected.Surface(), options);
    // Overwritten on each try, so the report gets the figures of the last comparison.
    m_stepFiles.share = result.share;
    m_stepFiles.tolerance = args.tolerance;
    m_stepFiles.masks = options.masks;
    // A matching picture is not enough if the screen was still moving when time ran out, as the
    // match may have been a passing moment.
    if (result.passed && notSettled.empty()) return Step::kDone;
    // A baseline of another size never matches, however long the screen is given.
    if (!late && result.sizesMatch) return Step::kWait;

    const std::filesystem::path dir = ArtefactDir();
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    // The names come from the baseline's name alone, so a later mismatch of the same name replaces
    // these files.
    const baseline::MismatchFiles files{dir / (args.name + ".actual.png"),
                                        dir / (args.name + ".expected.png"),
                                        dir / (args.name + ".diff.png")};
    // Three cases: sizes that differ give the comparison's error, a match on a restless screen
    // gives only what was moving, and anything else gives the figures. With 52 of 10000 pixels and
    // a tolerance of 0.001 it reads "0.52% of the pixels differ (52 of 10000, tolerance 0.1%)".
    std::string found =
        !result.sizesMatch ? result.error
        : result.passed
            ? notSettled
            : Percent(result.share) + " of the pixels differ (" + std::to_string(result.differing) +
                  " of " + std::to_string(result.compared) + ", tolerance " +
                  Percent(args.tolerance) + ")" + (notSettled.empty() ? "" : ", and " + notSettled);
    // If the pictures cannot be written, that is added to the message and the mismatch stays the
    // reason for the failure.
    if (baseline::WriteMismatch(actual, m_expected, options, files, error)) {
        m_stepFiles.actual = files.actual.string();
        m_stepFiles.expected = files.expected.string();
        m_stepFiles.diff = files.diff.string();
        found += "; actual " + files.actual.string() + ", expected " + files.expected.string() +
                 ", diff " + files.diff.string();
    } else {
        found += "; no pictures: " + error;
    }
    return Stop(command, kFailure, "found: " + found);
}

}  // namespace desktop
