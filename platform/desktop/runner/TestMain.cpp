// tolvex test: the suite runner, started by the launcher (bin/tolvex test ...), which names
// the application, the development server, its demo data and the development settings in
// TOLVEX_APP, TOLVEX_DEVSERVER, TOLVEX_DEMO_DATA and TOLVEX_DEV_ENV.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/runner/FlowSuite.h"
#include "platform/desktop/runner/RunnerOptions.h"
#include "platform/desktop/runner/SuiteRunner.h"

namespace {

int UsageError(const std::string& why) {
    std::fprintf(stderr, "tolvex test: %s\n(tolvex test --help lists the options)\n", why.c_str());
    return 2;
}

std::string FromLauncher(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// NAME=VALUE lines of the development settings, but the server's address, which each flow
// gets from its own server.
std::vector<std::string> ReadSettings(const std::string& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file + ": cannot be read";
        return {};
    }
    std::vector<std::string> settings;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line.find('=') == std::string::npos) continue;
        if (line.starts_with("TOLVEX_SERVER_IP=") || line.starts_with("TOLVEX_SERVER_PORT="))
            continue;
        settings.push_back(line);
    }
    return settings;
}

// The folder a report goes into, made when missing.
void MakeFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
}

}  // namespace

int main(int argc, char** argv) {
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
    setting.strApp = FromLauncher("TOLVEX_APP");
    setting.strServerProgram = FromLauncher("TOLVEX_DEVSERVER");
    const std::string settingsFile = FromLauncher("TOLVEX_DEV_ENV");
    if (setting.strApp.empty() || setting.strServerProgram.empty() || settingsFile.empty())
        return UsageError("start the runner as `tolvex test`, which names its parts");
    setting.strDataFile =
        options.strDataFile.empty() ? FromLauncher("TOLVEX_DEMO_DATA") : options.strDataFile;
    setting.strServer = options.strServer;
    setting.fTimeout = options.fFlowTimeout;
    setting.strRecordName = options.strRecordName;
    setting.bRecordFailures = options.bRecordFailures;
    if (!options.strSize.empty()) setting.vtAppOptions = {"--size", options.strSize};
    if (options.bUpdateBaselines) setting.vtAppOptions.push_back("--update-baselines");
    // On the virtual clock the application keeps the flow's time itself; the wall clock's
    // --flow-timeout stays the guard.
    if (options.bVirtualClock) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", options.fFlowTimeout);
        setting.vtAppOptions.insert(setting.vtAppOptions.end(),
                                    {"--clock", "virtual", "--flow-timeout", seconds});
    } else {
        setting.vtAppOptions.insert(setting.vtAppOptions.end(), {"--clock", "real"});
    }
    setting.strOutFolder = !options.strOutFolder.empty()    ? options.strOutFolder
                           : !options.strHtmlFolder.empty() ? options.strHtmlFolder
                                                            : "out/flows";
    setting.vtEnv = ReadSettings(settingsFile, error);
    if (!error.empty()) return UsageError(error);
    // The flows see the settings; so does their check, which expands the variables of run.
    for (const std::string& assignment : setting.vtEnv) {
        const size_t equals = assignment.find('=');
        setenv(assignment.substr(0, equals).c_str(), assignment.c_str() + equals + 1, 1);
    }

    auto flows = desktop::CollectFlows(options.vtPaths, error);
    if (!error.empty()) return UsageError(error);
    flows = desktop::FilterByTags(std::move(flows), options.vtTags, options.vtExcludeTags);
    if (flows.empty())
        return UsageError("no flow to run (none found, or none has the tags asked for)");
    const auto errors = desktop::CheckFlows(flows, setting.strServer.empty());
    if (!errors.empty()) {
        for (const std::string& line : errors)
            std::fprintf(stderr, "tolvex test: %s\n", line.c_str());
        std::fprintf(stderr, "tolvex test: %zu of %zu flows have script errors; none ran\n",
                     errors.size(), flows.size());
        return 2;
    }

    const int jobs = options.nJobs > 0
                         ? options.nJobs
                         : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::printf("Running %zu flow%s, %d at once.\n", flows.size(), flows.size() == 1 ? "" : "s",
                std::min<int>(jobs, static_cast<int>(flows.size())));
    std::fflush(stdout);
    const desktop::SuiteResult suite = desktop::RunSuite(flows, setting, jobs, stdout);

    int status = 0;
    if (!options.strJUnitFile.empty())
        MakeFolder(std::filesystem::path(options.strJUnitFile).parent_path());
    if (!options.strHtmlFolder.empty()) MakeFolder(options.strHtmlFolder);
    if (!options.strJUnitFile.empty() &&
        !desktop::WriteJUnitReport(suite, options.strJUnitFile, error)) {
        std::fprintf(stderr, "tolvex test: the JUnit report: %s\n", error.c_str());
        status = 2;
    }
    if (!options.strHtmlFolder.empty() &&
        !desktop::WriteHtmlReport(suite, options.strHtmlFolder, error)) {
        std::fprintf(stderr, "tolvex test: the HTML report: %s\n", error.c_str());
        status = 2;
    }
    const int passed = suite.Count(desktop::FlowResult::Status::kPassed);
    const int failed = suite.Count(desktop::FlowResult::Status::kFailed);
    const int scriptErrors = suite.Count(desktop::FlowResult::Status::kError);
    if (scriptErrors)
        std::printf("%d flow%s ended with a script error.\n", scriptErrors,
                    scriptErrors == 1 ? "" : "s");
    std::printf("flows: %d passed, %d failed (%.1f s)\n", passed, failed + scriptErrors,
                suite.fSeconds);
    if (!options.strJUnitFile.empty())
        std::printf("JUnit report: %s\n", options.strJUnitFile.c_str());
    if (!options.strHtmlFolder.empty())
        std::printf("HTML report: %s/index.html\n", options.strHtmlFolder.c_str());
    if (status) return status;
    return scriptErrors ? 2 : failed ? 1 : 0;
}
