#pragma once
// ScriptRunner: runs a parsed script against the live application, a command at a time.
// Waits and expectations are polled once per loop round until they hold or their time is
// up, so a script needs no sleeps; host events are matched in order, each kind on its
// own. A failure (exit 1) or a script error found while running (exit 2) prints the
// line, the command and what was found instead; a failure also leaves a screenshot and a
// dump of that moment (in the report folder, or out/). expect-screenshot compares the
// settled screen with its baseline, leaving out the boxes of the nodes masked so far
// (mask ... unmask, clear-masks), or writes the baseline when told to update them.
// UI thread only.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/script/CommandTable.h"
#include "platform/desktop/script/HostEvents.h"
#include "platform/desktop/script/RequestLog.h"
#include "platform/desktop/script/Script.h"
#include "platform/desktop/script/ScriptHost.h"
#include "platform/desktop/script/StepReport.h"

namespace desktop {

class ScriptRunner {
public:
    static constexpr double kDefaultTimeout = 10;

    // `reportDir`: where steps.jsonl and a failure's artefacts go; empty for none (the
    // artefacts then go to out/). `updateBaselines`: every expect-screenshot writes the
    // settled screen as its baseline instead of comparing.
    ScriptRunner(Script script, ScriptHost& host, std::string reportDir = "",
                 bool updateBaselines = false);

    // Errors to be found before anything runs: a layout name (every one has an "_") that
    // names no node of the scene as loaded, or a path that is ambiguous there. Empty when
    // there is none; otherwise "line N: ...". Other names wait for their line: the screen
    // names the rows it adds after request keys and numbers.
    std::string CheckAhead(engine::Node& root) const;

    // After every step that changed the screen, a screenshot of it into the report folder
    // (steps/NNNN.png, NNNN the step's number), named in its step.
    void TakeStepScreenshots() { m_stepScreenshots = true; }

    // Records what the application asked of the host.
    void OnHostEvent(const HostEvent& event);
    // Runs every command that can run now; `now` is the application's clock in seconds as
    // the round began (a command that moves it, as advance does, moves it for the next).
    void Poll(double now);

    // The flow's own time is up (`seconds` of the application's clock since it started): a
    // failure at the line it had reached, with its screenshot and dump.
    void TimeUp(double seconds);

    // The host ended the application (its window closed) before the script did: a failure
    // at the line it had reached.
    void Abandon(const std::string& why);

    bool IsFinished() const { return m_finished; }
    // 0 when the script ended or reached quit, 1 on a failure, 2 on a script error.
    int ExitStatus() const { return m_status; }

private:
    // The table names the functions that run its commands.
    friend const std::vector<CommandRow>& CommandTable();
    using Step = StepOutcome;
    // What the application asked of the host, with when it came, for expectations.
    struct PostedEvent {
        HostEvent event;
        double at = 0;  // seconds from the script's start
        bool matched = false;
    };

    // Run, with whatever the command throws (the application's own code runs inside an
    // advance or a tap) turned into a failure at its line.
    Step RunCaught(const ScriptCommand& command, double now);
    Step Run(const ScriptCommand& command, double now);
    // The commands, as the table names them.
    Step WaitVisible(const ScriptCommand& command, double now);
    Step WaitHidden(const ScriptCommand& command, double now);
    Step Advance(const ScriptCommand& command, double now);
    Step Background(const ScriptCommand& command, double now);
    Step Foreground(const ScriptCommand& command, double now);
    Step ExpectBusy(const ScriptCommand& command, double now);
    Step ExpectToast(const ScriptCommand& command, double now);
    Step ExpectNoti(const ScriptCommand& command, double now);
    Step ExpectCall(const ScriptCommand& command, double now);
    Step RunLine(const ScriptCommand& command, double now);
    Step SetTimeout(const ScriptCommand& command, double now);
    Step Quit(const ScriptCommand& command, double now);
    Step IfVisible(const ScriptCommand& command, double now);
    Step Else(const ScriptCommand& command, double now);
    Step Retry(const ScriptCommand& command, double now);
    Step EndBlock(const ScriptCommand& command, double now);
    // The index of the end (or, with `orElse`, the else) that matches the block opened at
    // `open`.
    size_t MatchingEnd(size_t open, bool orElse) const;
    // A failure inside a retry block with attempts left: the block starts again; false
    // when none takes it.
    bool RetryBlock(const ScriptCommand& command, const std::string& what);

    Step WaitShown(const ScriptCommand& command, bool shown, double now);
    // Waits until the node is shown and the application idle; kDone with `node` set
    // when it may be touched.
    Step WhenTouchable(const ScriptCommand& command, const NodePath& path, double now,
                       engine::Node*& node);
    Step Touch(const ScriptCommand& command, double now);
    Step ScrollUntilVisible(const ScriptCommand& command, double now);
    Step ExpectNode(const ScriptCommand& command, double now);
    // The first toast (0), notification (1) or call (2) not matched yet that holds the
    // text, among those since the last action began (or all, with --any).
    Step ExpectEvent(const ScriptCommand& command, double now, int list);
    Step ExpectExit(const ScriptCommand& command, double now);
    Step ExpectRequest(const ScriptCommand& command, double now);
    Step Server(const ScriptCommand& command, double now);
    Step Mask(const ScriptCommand& command, double now);
    Step ExpectScreenshot(const ScriptCommand& command, double now);
    // Why the screen cannot be compared yet ("" when it has settled): the application in
    // the background, a deferred action pending, a node moving outside the masks.
    std::string Unsettled(const engine::Node& root, const std::vector<const engine::Node*>& masked);
    // The baseline as m_expected; false with the message when there is none.
    std::string BaselineHint(const std::filesystem::path& file) const;
    bool LoadExpected(const std::filesystem::path& file, std::string& error);
    // Where a failure's files go: the report folder, or out/.
    std::filesystem::path ArtefactDir() const;
    Step Write(const ScriptCommand& command, double now);
    Step Record(const ScriptCommand& command, double now);
    // Ends the script: prints "line N: SOURCE: what" for a non-zero status; a failure
    // with `artefacts` first takes its screenshot and dump.
    Step Stop(const ScriptCommand& command, int status, const std::string& what,
              bool artefacts = true);
    // The screenshot and dump of a failure; the words the message adds about them.
    std::string WriteFailureArtefacts();
    bool WriteDump(const std::string& file, std::string& error);
    // Polled commands fail when their time is up on the application's clock, or, as a guard
    // against a flow stuck on a socket or a busy thread, as long on the wall clock.
    bool TimedOut(const ScriptCommand& command, double now) const;
    NodeLookup Find(const NodePath& path);
    bool IsBusy();
    // Why the node is not shown, or what it is when it is.
    std::string Describe(const NodePath& path);
    void Report(const ScriptCommand& command, bool passed);
    // The node is shown; otherwise why not, as a failure says it ("hidden (panel_x is
    // hidden)").
    std::string NotShown(const engine::Node& node);
    // The step screenshot of a step that changed the screen, into m_stepFiles.
    void StepScreenshot();

    Script m_script;
    ScriptHost& m_host;
    size_t m_next = 0;
    double m_started = -1;        // when the current command began polling
    double m_startedWall = -1;    // the same on the wall clock
    double m_scriptStarted = -1;  // the application's clock at the script's start, for the report
    double m_stepStarted = -1;    // and of the current command's
    double m_timeout = kDefaultTimeout;
    std::vector<PostedEvent> m_events[3];  // toasts, notifications, calls, oldest first
    size_t m_sinceAction[3] = {0, 0, 0};   // the first of each posted since the last action
    std::string m_message;                 // the failing step's message, for its report line
    struct OpenRetry {
        size_t start;  // the retry line
        int attempt;   // the one that runs, from 1
        int attempts;  // in all
    };
    std::vector<OpenRetry> m_retries;  // innermost last
    ScriptVariables m_captured;        // server ... as KEY: what the replies gave, by KEY
    bool m_finished = false;
    int m_status = 0;

    RequestLog m_requests;
    std::string m_reportDir;
    StepReport m_report;
    std::string m_recording;  // the file being recorded, or empty
    StepFiles m_stepFiles;    // what the current command wrote or read, for its report line

    bool m_updateBaselines;
    bool m_stepScreenshots = false;
    image::Image m_lastStepShot;  // the screen at the last step screenshot
    int m_stepsReported = 0;
    std::vector<NodePath> m_masks;  // resolved at each comparison: rows come and go
    std::filesystem::path m_expectedFile;
    image::Image m_expected;  // the baseline last read, of m_expectedFile
};

}  // namespace desktop
