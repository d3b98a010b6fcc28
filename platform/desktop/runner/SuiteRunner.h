#pragma once
// SuiteRunner: runs the flows, `jobs` at once, each with its own application, server and
// data folder, and prints one line per finished flow (status, flow, time; a failure's
// message under it) as they finish.
#include <cstdio>
#include <vector>

#include "platform/desktop/runner/FlowRun.h"
#include "platform/desktop/runner/SuiteResult.h"

namespace desktop {

SuiteResult RunSuite(const std::vector<Flow>& flows, const FlowSetting& setting, int jobs,
                     std::FILE* out);

}  // namespace desktop
