// tolvex test: the suite runner, started by the launcher (bin/tolvex test ...), which names
// the application, the development server, its demo data and the development settings in
// TOLVEX_APP, TOLVEX_DEVSERVER, TOLVEX_DEMO_DATA and TOLVEX_DEV_ENV.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/runner/FlowCheck.h"
#include "platform/desktop/runner/FlowFolder.h"
#include "platform/desktop/runner/FlowSuite.h"
#include "platform/desktop/runner/MergeCommand.h"
#include "platform/desktop/runner/OutFolderLock.h"
#include "platform/desktop/runner/RunnerOptions.h"
#include "platform/desktop/runner/StopSignals.h"
#include "platform/desktop/runner/SuiteReports.h"
#include "platform/desktop/runner/SuiteRunner.h"
#include "platform/desktop/runner/SuiteShard.h"
#include "platform/desktop/runner/TempFolder.h"
#include "platform/desktop/script/NodeCheck.h"
#include "platform/engine/scene/Node.h"
#include "util/RegularFile.h"

namespace {

// Returns the status as well as printing, so that main can leave with it in one statement.
int UsageError(const std::string& why) {
    std::fprintf(stderr, "tolvex test: %s\n(tolvex test --help lists the options)\n", why.c_str());
    return 2;
}

// A run refused for what it found (another runner, a folder in the way), not for its options.
int Refused(const std::string& why) {
    std::fprintf(stderr, "tolvex test: %s\n", why.c_str());
    return 2;
}

// An unset variable and an empty one look the same to the callers: not given.
std::string FromLauncher(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// NAME=VALUE lines of the development settings, but the server's address, which each flow
// gets from its own server.
std::vector<std::string> ReadSettings(const std::string& file, std::string& error) {
    std::string text;
    constexpr size_t kMaxSettingsBytes = 1024 * 1024;
    const CReadResult read = ReadRegularFile(file, kMaxSettingsBytes, text);
    // The caller has to test `error`, since an empty list is also what a file of comments alone
    // gives.
    if (!read) {
        error = file + ": " + read.m_strReason;
        return {};
    }
    std::istringstream in(text);
    std::vector<std::string> settings;
    for (std::string line; std::getline(in, line);) {
        // Comments are known by a '#' in the first column; a line that is kept goes in exactly as
        // written, without trimming or unquoting.
        if (line.empty() || line[0] == '#' || line.find('=') == std::string::npos) continue;
        if (line.starts_with("TOLVEX_SERVER_IP=") || line.starts_with("TOLVEX_SERVER_PORT="))
            continue;
        settings.push_back(line);
    }
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    // Handled before StopSignals is made, so this command neither blocks the stop signals nor
    // starts the watcher thread.
    if (argc > 1 && std::string(argv[1]) == "merge")
        return desktop::RunMerge({argv + 2, argv + argc}, stdout);
    // Before any thread starts, so that every one of them leaves the signals to it.
    const desktop::StopSignals stop;
    desktop::RunnerOptions options;
    std::string error;
    switch (desktop::ParseRunnerOptions({argv + 1, argv + argc}, options, error)) {
        case desktop::RunnerOptionsOutcome::kHelp:
            std::fputs(desktop::kRunnerUsage, stdout);
            return 0;
        case desktop::RunnerOptionsOutcome::kError:
            return UsageError(error);
        case desktop::RunnerOptionsOutcome::kRun:
            break;
    }
    desktop::FlowSetting setting;
    setting.app = FromLauncher("TOLVEX_APP");
    setting.serverProgram = FromLauncher("TOLVEX_DEVSERVER");
    const std::string settingsFile = FromLauncher("TOLVEX_DEV_ENV");
    // The demo data is not required here, because an option can name another data file.
    if (setting.app.empty() || setting.serverProgram.empty() || settingsFile.empty())
        return UsageError("start the runner as `tolvex test`, which names its parts");
    setting.dataFile =
        options.dataFile.empty() ? FromLauncher("TOLVEX_DEMO_DATA") : options.dataFile;
    setting.server = options.server;
    setting.timeout = options.flowTimeout;
    setting.recordName = options.recordName;
    setting.recordFailures = options.recordFailures;
    // Assigns the whole list where the later options append, so it has to stay the first to touch
    // appOptions.
    if (!options.size.empty()) setting.appOptions = {"--size", options.size};
    if (options.updateBaselines) setting.appOptions.push_back("--update-baselines");
    if (!options.callSeconds.empty())
        setting.appOptions.insert(setting.appOptions.end(),
                                  {"--call-seconds", options.callSeconds});
    if (options.callFails) setting.appOptions.push_back("--call-fails");
    if (options.stepScreenshots)
        setting.appOptions.insert(setting.appOptions.end(), {"--screenshots", "steps"});
    // On the virtual clock the application keeps the flow's time itself; the wall clock's
    // --flow-timeout stays the guard.
    if (options.virtualClock) {
        char seconds[32];
        // %g writes the shortest usual form: 90 becomes "90" and 2.5 stays "2.5".
        std::snprintf(seconds, sizeof seconds, "%g", options.flowTimeout);
        setting.appOptions.insert(setting.appOptions.end(),
                                  {"--clock", "virtual", "--flow-timeout", seconds});
    } else {
        setting.appOptions.insert(setting.appOptions.end(), {"--clock", "real"});
    }
    // A folder named for the output wins, then the HTML report's folder, so that asking only for
    // the report keeps everything in one place.
    setting.outFolder = !options.outFolder.empty()    ? options.outFolder
                        : !options.htmlFolder.empty() ? options.htmlFolder
                                                      : "out/flows";
    setting.env = ReadSettings(settingsFile, error);
    if (!error.empty()) return UsageError(error);
    const std::string assets =
        !options.assets.empty() ? options.assets : FromLauncher("TOLVEX_ASSETS_DIR");
    // Only a folder given as an option is added; one from TOLVEX_ASSETS_DIR is in the environment
    // already. It goes last, so in the loop below it overrides the same name from the settings
    // file.
    if (!options.assets.empty()) setting.env.push_back("TOLVEX_ASSETS_DIR=" + assets);
    // The flows see the settings; so does their check, which expands the variables of run.
    for (const std::string& assignment : setting.env) {
        // Each entry holds an '=': ReadSettings drops lines without one, and the assets entry
        // brings its own. The split is at the first, so A=b=c sets A to "b=c".
        const size_t equals = assignment.find('=');
        // The final 1 replaces a value already in the environment, so the settings file wins over
        // it. This has to happen before the flow workers start, as setenv must not run beside
        // threads that read the environment.
        setenv(assignment.substr(0, equals).c_str(), assignment.c_str() + equals + 1, 1);
    }

    auto flows = desktop::CollectFlows(options.paths, error);
    if (!error.empty()) return UsageError(error);
    // Filtered before the check, so a fault in a flow left out by its tags does not stop the run.
    flows = desktop::FilterByTags(std::move(flows), options.tags, options.excludeTags);
    if (flows.empty())
        return UsageError("no flow to run (none found, or none has the tags asked for)");
    // Every fault of every flow before any starts: a typo in the last flow does not wait
    // for the others to run.
    std::unique_ptr<engine::Node> layout;
    // Without an assets folder the layout stays null, and the suite is checked with that null
    // pointer; a folder that was named but cannot be loaded ends the run.
    if (!assets.empty()) {
        layout = desktop::LoadLayoutForCheck(assets, error);
        if (!layout) return UsageError(error);
    }
    // Checks the whole selection before a shard is picked, so a fault in any part stops every
    // shard and not just the one that holds the flow.
    const auto errors = desktop::CheckSuite(flows, setting.server.empty(), layout.get());
    if (!errors.empty()) {
        for (const std::string& line : errors)
            std::fprintf(stderr, "tolvex test: %s\n", line.c_str());
        std::fprintf(stderr, "tolvex test: %zu fault%s in %zu flow%s; none ran\n", errors.size(),
                     errors.size() == 1 ? "" : "s", flows.size(), flows.size() == 1 ? "" : "s");
        return 2;
    }
    // Leaves before the output folder is locked or old temporary folders are removed, so a check
    // alone changes neither.
    if (options.check) {
        std::printf("%zu flow%s checked: no fault\n", flows.size(), flows.size() == 1 ? "" : "s");
        return 0;
    }

    desktop::FlowDurations durations;
    if (!options.durations.empty() && !desktop::ReadDurations(options.durations, durations, error))
        return UsageError(error);
    // These are places in the filtered suite. They are kept after `flows` is cut down to the part,
    // because each outcome is given its suite-wide place from them at the end.
    const std::vector<size_t> picked =
        desktop::PickShard(flows, {options.shard, options.shards}, durations);
    std::vector<desktop::Flow> part;
    // The part may be empty: 3 flows dealt over 5 shards without durations leave shards 4 and 5
    // with none. Such a run goes on and writes its reports like any other.
    for (size_t i : picked) part.push_back(flows[i]);
    if (options.shards > 1)
        std::printf("Shard %d of %d: %zu of the suite's %zu flows.\n", options.shard,
                    options.shards, part.size(), flows.size());
    flows = std::move(part);

    desktop::OutFolderLock outLock;
    // Taken before the folder is looked into. outLock lives until main returns, so it spans the
    // check for folders in the way, the flows and the reports.
    if (!outLock.Take(setting.outFolder, error)) return Refused(error);
    const auto inTheWay = desktop::FlowFoldersInTheWay(flows, setting.outFolder);
    if (!inTheWay.empty()) {
        // Only the printing matters here; the status comes from the last call, once every folder
        // in the way has been named.
        for (const std::string& line : inTheWay) Refused(line);
        return Refused("the folders above are not the runner's to replace; none ran");
    }
    if (const int removed = desktop::RemoveAbandonedTempFolders())
        std::printf("Removed %d temporary folder%s left by a runner that was killed.\n", removed,
                    removed == 1 ? "" : "s");
    // Points into `stop`, which is declared before the setting and so outlives it.
    setting.stopSignal = &stop.Received();

    const int jobs = options.jobs > 0
                         ? options.jobs
                         : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::printf("Running %zu flow%s, %d at once.\n", flows.size(), flows.size() == 1 ? "" : "s",
                std::min<int>(jobs, static_cast<int>(flows.size())));
    std::fflush(stdout);
    desktop::SuiteResult suite = desktop::RunSuite(flows, setting, jobs, stdout);
    // RunSuite keeps the order it was given, so outcome i belongs to picked[i]: with places 1 and
    // 4 picked, the outcomes get the orders 1 and 4.
    for (size_t i = 0; i < suite.flows.size(); ++i)
        suite.flows[i].order = static_cast<int>(picked[i]);

    const int passed = suite.Count(desktop::FlowResult::Status::kPassed);
    const int failed = suite.Count(desktop::FlowResult::Status::kFailed);
    const int scriptErrors = suite.Count(desktop::FlowResult::Status::kError);
    const int interrupted = suite.Count(desktop::FlowResult::Status::kInterrupted);
    if (scriptErrors)
        std::printf("%d flow%s ended with a script error.\n", scriptErrors,
                    scriptErrors == 1 ? "" : "s");
    const std::string cut = interrupted ? ", " + std::to_string(interrupted) + " interrupted" : "";
    // Script errors count as failed in this line: 2 failures and 1 script error print as "3
    // failed", after the separate line about the error.
    std::printf("flows: %d passed, %d failed%s (%.1f s)\n", passed, failed + scriptErrors,
                cut.c_str(), suite.seconds);
    // Written before the stop signal is looked at, so an interrupted run leaves its reports too,
    // with the flows that did not run marked as interrupted.
    const bool reported = desktop::WriteSuiteReports(
        suite, {options.junitFile, options.htmlFolder, options.htmlPage, setting.outFolder},
        stdout);
    std::fflush(stdout);
    // The signal decides the status over any failure: SIGINT, number 2, gives 130 and SIGTERM,
    // number 15, gives 143.
    if (const int signal = setting.StopSignal()) {
        std::fprintf(stderr, "tolvex test: interrupted by %s\n", desktop::StopSignalName(signal));
        return 128 + signal;
    }
    // A report that could not be written gives 2 even when every flow passed, so that a caller
    // does not take missing results for success.
    return reported ? desktop::SuiteStatus(suite) : 2;
}
