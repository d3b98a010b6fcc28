/*
 * Reads the results of the folders given into one SuiteResult, then writes the reports asked for.
 * All folders are read and checked for repeated flows before any report is written, so an error
 * there leaves the reports untouched.
 */
#include "platform/desktop/runner/MergeCommand.h"

#include <algorithm>
#include <map>

#include "platform/desktop/runner/ResultsFile.h"
#include "platform/desktop/runner/SuiteReports.h"

namespace desktop {

namespace {

// Returns the exit status so that a caller can report and leave in one statement.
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
        // Points at the field the option fills, or is null for anything else. The following
        // argument is taken as the value even if it begins with a dash, and a repeated option
        // overwrites the earlier value.
        std::string* value = a == "--junit"         ? &targets.junitFile
                             : a == "--html"        ? &targets.htmlFolder
                             : a == "--html-single" ? &targets.htmlPage
                             : a == "--out"         ? &targets.outFolder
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
        for (FlowOutcome& outcome : part.flows) {
            // An existing entry is left alone, so at->second is the folder that had the flow
            // first. The path is used here before the outcome is moved away.
            const auto [at, fresh] = seenIn.try_emplace(outcome.flow.path, folder);
            if (!fresh)
                return UsageError(outcome.flow.path + " ran in both " + at->second + " and " +
                                  folder);
            merged.flows.push_back(std::move(outcome));
        }
        // The parts ran side by side: the whole took as long as the longest.
        merged.seconds = std::max(merged.seconds, part.seconds);
        // The earliest known start wins. It is compared as text, which relies on the parts writing
        // their times in one sortable format.
        if (merged.started.empty() || (!part.started.empty() && part.started < merged.started))
            merged.started = part.started;
    }
    std::stable_sort(merged.flows.begin(), merged.flows.end(),
                     [](const FlowOutcome& a, const FlowOutcome& b) { return a.order < b.order; });
    // Script errors count as failed here: 7 passed, 2 failed and 1 error read "7 passed, 3
    // failed".
    std::fprintf(
        out, "merged %zu flows from %zu runs: %d passed, %d failed\n", merged.flows.size(),
        folders.size(), merged.Count(FlowResult::Status::kPassed),
        merged.Count(FlowResult::Status::kFailed) + merged.Count(FlowResult::Status::kError));
    if (!WriteSuiteReports(merged, targets, out)) return 2;
    return SuiteStatus(merged);
}

}  // namespace desktop
