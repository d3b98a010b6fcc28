/*
 * Runs one flow from start to finish and gathers what it left behind. RunFlow makes the flow's
 * folder, starts a server or takes the address of a given one, starts the application with that
 * address in its environment, and waits for its exit, the timeout or a stop signal. Only when both
 * programs are stopped does it read logs, steps and pictures from the folder. The exit status then
 * decides the result, and the steps and log supply its message.
 */
#include "platform/desktop/runner/FlowRun.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/desktop/runner/ChildProcess.h"
#include "platform/desktop/runner/FileText.h"
#include "platform/desktop/runner/FlowFolder.h"
#include "platform/desktop/runner/StepJson.h"
#include "platform/desktop/runner/StopSignals.h"
#include "platform/desktop/runner/TempFolder.h"
#include "platform/json/JsonRead.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

// The timeout message in StartServer spells this number out, so change the two together.
constexpr double kServerStartSeconds = 10;
// How often a flow looks whether the run was interrupted while it waits for its programs.
constexpr double kStopPollSeconds = 0.05;

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so setting the system time neither shortens nor stretches a
// timeout.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Starts the development server on a free loopback port; its port, or 0 with `error`.
int StartServer(const FlowSetting& setting, const TempFolder& temp, const fs::path& log,
                ChildProcess& server, std::string& error) {
    ChildProcess::Command command;
    command.args = {setting.serverProgram, "--listen",  ServerListenAddress(),          "--data",
                    setting.dataFile,      "--control", temp.Path() + "/control/socket"};
    command.output = log.string();
    // The server keeps the temporary folder's lock descriptor open for as long as it runs, as the
    // application does below.
    command.keptFd = temp.LockFd();
    if (!server.Start(command, error)) return 0;
    const auto start = Clock::now();
    while (SecondsSince(start) < kServerStartSeconds) {
        // The port is known only from the server's own output, so its log is read again every 20
        // ms until an announcement is found; 0 means there is none yet.
        const std::string text = FileText(log);
        if (const int port = AnnouncedServerPort(text)) return port;
        if (!server.IsRunning()) {
            error = "the development server did not start: " + text;
            return 0;
        }
        // Returns 0 with `error` left empty; the caller has to ask for the signal before it looks
        // at the port.
        if (setting.StopSignal()) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error = "the development server did not start within 10 s";
    return 0;
}

std::vector<FlowStep> ReadSteps(const fs::path& file) {
    std::vector<FlowStep> steps;
    std::istringstream in(FileText(file));
    for (std::string line; std::getline(in, line);) {
        nlohmann::json step;
        std::string error;
        // A line that does not parse, such as one cut short when the application was killed, is
        // skipped, and the steps around it still count.
        if (!jsonread::Parse(line, step, error) || !step.is_object()) continue;
        steps.push_back(StepFromJson(step));
    }
    return steps;
}

// Every recording in the flow's folder (the flow's own record lines and --record), in name
// order.
std::vector<std::string> FindRecordings(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".webp" && it->is_regular_file(ec))
            found.push_back(it->path().string());
    // Directory iteration has no defined order, so the sort is what makes the list the same each
    // time.
    std::sort(found.begin(), found.end());
    return found;
}

// The application's own lines about the script ("tolvex: ..."), which say what failed.
std::string FailureLines(const std::string& log) {
    std::string lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("tolvex: ")) lines += line + "\n";
    // Drops the last newline: two matching lines "tolvex: a" and "tolvex: b" come back joined by a
    // single newline, with none at the end.
    if (!lines.empty()) lines.pop_back();
    return lines;
}

// What failed: the failing step's message, or (for an error found before any step ran)
// the application's own lines about the script ("tolvex: ..."). A message whose bytes are
// not all UTF-8 reached the step's JSON with them replaced: the log keeps them as they were.
std::string FailureMessage(const std::vector<FlowStep>& steps, const std::string& log) {
    const std::string lines = FailureLines(log);
    for (const FlowStep& step : steps) {
        // The first failed step that has a message decides; failed steps without one are passed
        // over.
        if (step.passed || step.message.empty()) continue;
        // The bytes are U+FFFD, the replacement character. If the log held "caf" and a stray byte
        // 0xE9, the step has "caf" and U+FFFD, which is not found in the log's lines, so those
        // lines are returned. A message that truly contained U+FFFD is found there and stands as
        // it is.
        const bool replaced = step.message.find("\xEF\xBF\xBD") != std::string::npos &&
                              lines.find(step.message) == std::string::npos;
        return replaced ? lines : step.message;
    }
    return lines;
}

// The application's exit status, or none when the flow's time ran out or the run was
// interrupted first.
std::optional<int> WaitForApp(ChildProcess& app, const FlowSetting& setting) {
    const auto started = Clock::now();
    for (;;) {
        // The exit is asked for before the signal and the clock, so an application that ends
        // within the last slice still gives its status. Each wait lasts at most 0.05 s, which is
        // also about how late a timeout or signal can be noticed.
        if (const auto status = app.Wait(kStopPollSeconds)) return status;
        if (setting.StopSignal() || SecondsSince(started) >= setting.timeout) return std::nullopt;
    }
}

std::string InterruptedText(int signal) {
    return std::string("interrupted by ") + StopSignalName(signal);
}

}  // namespace

FlowResult RunFlow(const Flow& flow, const FlowSetting& setting) {
    // The flow's time counts from here, so it includes making the folder, starting the server and
    // stopping both programs.
    const auto start = Clock::now();
    FlowResult result;
    // Absolute, because the application runs with this folder as its working folder and would
    // resolve a relative report or recording path below it.
    const fs::path folder = fs::absolute(fs::path(setting.outFolder) / flow.id);
    result.artefacts = folder.string();
    // Returns a copy of `result` as filled so far, so a failure after the application ran still
    // carries its logs, steps and pictures.
    const auto fail = [&](FlowResult::Status status, std::string message) {
        result.status = status;
        result.message = std::move(message);
        result.seconds = SecondsSince(start);
        return result;
    };
    std::string error;
    if (!MakeFlowFolder(setting.outFolder, flow.id, error))
        return fail(FlowResult::Status::kError, error);

    TempFolder temp;
    if (!temp.Ok()) return fail(FlowResult::Status::kError, temp.Error());
    std::vector<std::string> env = setting.env;
    env.push_back("TOLVEX_DATA_DIR=" + temp.Path() + "/data");
    env.push_back("TOLVEX_AUDIO=silent");

    // Declared after `temp` and before `app`: locals are destroyed in reverse, so an early return
    // stops the application first, then the server, and lets go of the temporary folder last.
    ChildProcess server;
    if (setting.server.empty()) {
        const int port = StartServer(setting, temp, folder / kServerLogFile, server, error);
        // Comes before the port test, since an interrupted start also gives port 0 but no error
        // text. A signal that arrives just after a successful start ends the flow here too, before
        // the application is started.
        if (const int signal = setting.StopSignal())
            return fail(FlowResult::Status::kInterrupted, InterruptedText(signal));
        if (port == 0) return fail(FlowResult::Status::kError, error);
        env.push_back("TOLVEX_SERVER_IP=" + ServerHost());
        env.push_back("TOLVEX_SERVER_PORT=" + std::to_string(port));
        env.push_back("TOLVEX_DEVSERVER_CONTROL=" + temp.Path() + "/control/socket");
    } else {
        const size_t colon = setting.server.rfind(':');
        env.push_back("TOLVEX_SERVER_IP=" + setting.server.substr(0, colon));
        env.push_back("TOLVEX_SERVER_PORT=" + setting.server.substr(colon + 1));
    }

    ChildProcess app;
    ChildProcess::Command command;
    command.args = {setting.app, "--headless",   "--script", fs::absolute(flow.path).string(),
                    "--report",  folder.string()};
    // The flow's tolvex.log holds the application's diagnostic lines too.
    command.args.push_back("--verbose");
    const fs::path recording = folder / setting.recordName;
    if (!setting.recordName.empty())
        command.args.insert(command.args.end(), {"--record", recording.string()});
    command.args.insert(command.args.end(), setting.appOptions.begin(), setting.appOptions.end());
    command.env = env;
    command.folder = folder.string();
    command.output = (folder / kAppLogFile).string();
    command.keptFd = temp.LockFd();
    if (!app.Start(command, error)) return fail(FlowResult::Status::kError, error);
    const auto status = WaitForApp(app, setting);
    // The application first: it may still talk to its server while it ends.
    app.Stop();
    // Stopped here and not left to the destructor, so that the server's log is no longer being
    // written when it is read below.
    server.Stop();

    std::error_code ec;
    result.log = FileText(folder / kAppLogFile);
    result.steps = ReadSteps(folder / kStepsFile);
    if (setting.server.empty()) result.serverLog = FileText(folder / kServerLogFile);
    if (fs::exists(folder / kFailureShotFile, ec))
        result.failureShot = (folder / kFailureShotFile).string();
    if (fs::exists(folder / kFailureDumpFile, ec))
        result.failureDump = (folder / kFailureDumpFile).string();
    if (!setting.recordName.empty() && fs::exists(recording, ec)) {
        // An empty status is not equal to 0, so a flow that timed out or was interrupted keeps its
        // recording.
        if (setting.recordFailures && status == 0)
            fs::remove(recording, ec);
        else
            result.recording = recording.string();
    }
    // Searched after the removal above, so a deleted recording is not listed.
    result.recordings = FindRecordings(folder);
    const std::string said = FailureMessage(result.steps, result.log);
    // Only a flow without an exit status can count as interrupted: a signal that comes after the
    // application ended leaves its result alone. When time ran out and a signal came as well, the
    // signal wins.
    if (!status && setting.StopSignal())
        return fail(FlowResult::Status::kInterrupted, InterruptedText(setting.StopSignal()));
    if (!status) {
        return fail(FlowResult::Status::kFailed,
                    "the flow did not end within " +
                        std::to_string(static_cast<int>(setting.timeout)) + " s and was stopped" +
                        (said.empty() ? "" : "\n" + said));
    }
    switch (*status) {
        case static_cast<int>(ExitStatus::kPassed):
            result.status = FlowResult::Status::kPassed;
            result.seconds = SecondsSince(start);
            return result;
        case static_cast<int>(ExitStatus::kFailed):
            return fail(FlowResult::Status::kFailed, said.empty() ? "failed" : said);
        case static_cast<int>(ExitStatus::kScriptError):
            return fail(FlowResult::Status::kError, said.empty() ? "script error" : said);
        // Crashes and kills end up here: an application killed by SIGKILL (9) has the status 128 +
        // 9 and is reported with "status 137", followed by its own lines if there are any.
        default:
            return fail(FlowResult::Status::kFailed, "the application ended with status " +
                                                         std::to_string(*status) +
                                                         (said.empty() ? "" : "\n" + said));
    }
}

}  // namespace desktop
