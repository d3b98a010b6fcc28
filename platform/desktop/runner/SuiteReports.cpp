/*
 * Writes the reports a suite was asked for and turns its results into an exit status. One shared
 * helper skips an empty target, makes the folder, calls the writer and names the outcome. A report
 * that fails makes the overall answer false but does not keep the later ones from being written.
 */
#include "platform/desktop/runner/SuiteReports.h"

#include <filesystem>

#include "platform/desktop/runner/Durations.h"
#include "platform/desktop/runner/ResultsFile.h"

namespace desktop {

namespace {

void MakeFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    // A bare file name such as junit.xml has an empty parent path, and there is no folder to make
    // for it.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
}

}  // namespace

bool WriteSuiteReports(const SuiteResult& suite, const ReportTargets& targets, std::FILE* out) {
    bool ok = true;
    std::string error;
    // The writers passed in fill the same `error` that this helper prints, so it must be called
    // with one that captures it by reference.
    const auto report = [&](const std::string& target, const std::filesystem::path& folder,
                            const char* what, const std::string& shown, auto write) {
        if (target.empty()) return;
        MakeFolder(folder);
        if (write(target)) {
            std::fprintf(out, "%s: %s\n", what, shown.c_str());
        } else {
            std::fprintf(stderr, "tolvex test: the %s: %s\n", what, error.c_str());
            ok = false;
        }
    };
    report(targets.junitFile, std::filesystem::path(targets.junitFile).parent_path(),
           "JUnit report", targets.junitFile,
           [&](const std::string& file) { return WriteJUnitReport(suite, file, error); });
    report(targets.htmlFolder, targets.htmlFolder, "HTML report",
           (std::filesystem::path(targets.htmlFolder) / "index.html").string(),
           [&](const std::string& folder) { return WriteHtmlReport(suite, folder, error); });
    report(targets.htmlPage, std::filesystem::path(targets.htmlPage).parent_path(), "HTML report",
           targets.htmlPage,
           [&](const std::string& file) { return WriteHtmlPage(suite, file, error); });
    report(targets.outFolder, targets.outFolder, "results",
           (std::filesystem::path(targets.outFolder) / kResultsFile).string(),
           [&](const std::string& folder) {
               // Stops at the first failure: when the results cannot be written the durations are
               // not tried, and `error` keeps the first reason.
               return WriteResults(suite, folder, error) && WriteDurations(suite, folder, error);
           });
    return ok;
}

int SuiteStatus(const SuiteResult& suite) {
    // Script errors are looked at first, so one error beside three failures gives 2, not 1.
    if (suite.Count(FlowResult::Status::kError)) return 2;
    return suite.Count(FlowResult::Status::kFailed) ? 1 : 0;
}

}  // namespace desktop
