#pragma once
// SuiteResult: every flow of a run with what became of it, in the suite's order.
#include <string>
#include <vector>

#include "platform/desktop/runner/FlowRun.h"
#include "platform/desktop/runner/FlowSuite.h"

namespace desktop {

struct FlowOutcome {
    Flow flow;
    FlowResult result;
    int order = 0;  // the flow's place in the whole suite, before it was split into shards
};

struct SuiteResult {
    std::vector<FlowOutcome> flows;
    double seconds = 0;
    std::string started;  // ISO 8601, local time

    int Count(FlowResult::Status status) const;
};

// "passed", "failed", "error" or "interrupted", as the reports and results.json write a status.
const char* StatusName(FlowResult::Status status);

// Reports replace their file whole (a temporary file, then a rename); false with `error`
// on failure.
bool WriteJUnitReport(const SuiteResult& suite, const std::string& file, std::string& error);
// The HTML report as FOLDER/index.html with its pictures and recordings beside it in
// FOLDER/files/, one file for each distinct content.
bool WriteHtmlReport(const SuiteResult& suite, const std::string& folder, std::string& error);
// The same page as one file, each distinct picture embedded once.
bool WriteHtmlPage(const SuiteResult& suite, const std::string& file, std::string& error);

}  // namespace desktop
