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
};

struct SuiteResult {
    std::vector<FlowOutcome> vtFlows;
    double fSeconds = 0;
    std::string strStarted;  // ISO 8601, local time

    int Count(FlowResult::Status status) const;
};

// Reports replace their file whole (a temporary file, then a rename); false with `error`
// on failure.
bool WriteJUnitReport(const SuiteResult& suite, const std::string& file, std::string& error);
bool WriteHtmlReport(const SuiteResult& suite, const std::string& folder, std::string& error);

}  // namespace desktop
