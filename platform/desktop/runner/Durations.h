#pragma once
// Durations: OUT/durations.json, each flow's time in its last run, by the flow's path
// ({"format": 1, "flows": {"suite/login.tvs": 3.1, ...}}), which --durations reads back to
// balance the shards.
#include <map>
#include <string>

#include "platform/desktop/runner/SuiteResult.h"

namespace desktop {

inline constexpr const char* kDurationsFile = "durations.json";

using FlowDurations = std::map<std::string, double>;

// OUT/durations.json, replaced whole; false with `error`.
bool WriteDurations(const SuiteResult& suite, const std::string& outFolder, std::string& error);
// A durations file; false with `error` naming it and what is wrong.
bool ReadDurations(const std::string& file, FlowDurations& durations, std::string& error);

}  // namespace desktop
