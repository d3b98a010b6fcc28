#pragma once
// SuiteReports: every report a run or a merge was asked for, written from its results:
// the JUnit file, the HTML report (beside its files, or one page), and the out folder's
// results.json and durations.json.
#include <cstdio>
#include <string>

#include "platform/desktop/runner/SuiteResult.h"

namespace desktop {

struct ReportTargets {
    std::string junitFile;   // empty: none
    std::string htmlFolder;  // DIR/index.html and DIR/files/; empty: none
    std::string htmlPage;    // one self-contained page; empty: none
    std::string outFolder;   // results.json and durations.json; empty: none
};

// Makes the folders they go into; names each report written on `out` ("JUnit report: FILE")
// and each one that failed on standard error. False when one failed.
bool WriteSuiteReports(const SuiteResult& suite, const ReportTargets& targets, std::FILE* out);

// The exit status of the suite: 0 when every flow passed, 1 when one failed, 2 when one
// ended with a script error.
int SuiteStatus(const SuiteResult& suite);

}  // namespace desktop
