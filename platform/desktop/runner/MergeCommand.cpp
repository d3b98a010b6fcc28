#include "platform/desktop/runner/MergeCommand.h"

#include <algorithm>
#include <map>

#include "platform/desktop/runner/ResultsFile.h"
#include "platform/desktop/runner/SuiteReports.h"

namespace desktop {

namespace {

int UsageError(const std::string& why) {
    std::fprintf(stderr, "tolvex test merge: %s\n(tolvex test --help shows its usage)\n",
                 why.c_str());
    return 2;
}

}  // namespace

int RunMerge(const std::vector<std::string>& args, std::FILE* out) {
    ReportTargets targets;
    std::vector<std::string> folders;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string* value = a == "--junit"         ? &targets.strJUnitFile
                             : a == "--html"        ? &targets.strHtmlFolder
                             : a == "--html-single" ? &targets.strHtmlPage
                             : a == "--out"         ? &targets.strOutFolder
                                                    : nullptr;
        if (value) {
            if (i + 1 >= args.size()) return UsageError(a + " needs a value");
            *value = args[++i];
        } else if (a.starts_with('-')) {
            return UsageError("unknown option " + a);
        } else {
            folders.push_back(a);
        }
    }
    if (folders.empty()) return UsageError("no OUT_DIR given (the --out folder of a run)");

    SuiteResult merged;
    std::map<std::string, std::string> seenIn;  // a flow's path: the folder it came from
    for (const std::string& folder : folders) {
        SuiteResult part;
        std::string error;
        if (!ReadResults(folder, part, error)) return UsageError(error);
        for (FlowOutcome& outcome : part.vtFlows) {
            const auto [at, fresh] = seenIn.try_emplace(outcome.flow.strPath, folder);
            if (!fresh)
                return UsageError(outcome.flow.strPath + " ran in both " + at->second + " and " +
                                  folder);
            merged.vtFlows.push_back(std::move(outcome));
        }
        // The parts ran side by side: the whole took as long as the longest.
        merged.fSeconds = std::max(merged.fSeconds, part.fSeconds);
        if (merged.strStarted.empty() ||
            (!part.strStarted.empty() && part.strStarted < merged.strStarted))
            merged.strStarted = part.strStarted;
    }
    std::stable_sort(
        merged.vtFlows.begin(), merged.vtFlows.end(),
        [](const FlowOutcome& a, const FlowOutcome& b) { return a.nOrder < b.nOrder; });
    std::fprintf(
        out, "merged %zu flows from %zu runs: %d passed, %d failed\n", merged.vtFlows.size(),
        folders.size(), merged.Count(FlowResult::Status::kPassed),
        merged.Count(FlowResult::Status::kFailed) + merged.Count(FlowResult::Status::kError));
    if (!WriteSuiteReports(merged, targets, out)) return 2;
    return SuiteStatus(merged);
}

}  // namespace desktop
