#pragma once
// ResultsFile: OUT/results.json, what a run found, for `tolvex test merge` and for any tool
// that reads it. Paths of the flows' files are relative to OUT (absolute when they lie
// outside it: a baseline in the source tree), so an OUT folder copied elsewhere still
// reads back whole. The format:
//   {"format": 1, "started": "2026-12-26T02:00:00", "seconds": 12.5,
//    "flows": [{"path": "suite/login.tvs", "name": "login", "classname": "suite",
//               "id": "login", "tags": ["a"], "order": 0, "status":
//               "passed|failed|error|interrupted", "seconds": 3.1, "message": "...", "folder":
//               "login", "log": "login/tolvex.log", "serverLog": "login/server.log", "failureShot":
//               "...", "failureDump": "...", "recording": "...", "recordings": ["login/flow.webp"],
//               "steps": [<the lines of the flow's steps.jsonl>]}]}
// Empty texts and files are left out.
#include <string>

#include "platform/desktop/runner/SuiteResult.h"

namespace desktop {

inline constexpr const char* kResultsFile = "results.json";

// OUT/results.json, replaced whole; false with `error`.
bool WriteResults(const SuiteResult& suite, const std::string& outFolder, std::string& error);

// OUT/results.json back, the paths resolved against OUT and the logs read from their
// files; false with `error` naming the file and what is wrong with it.
bool ReadResults(const std::string& outFolder, SuiteResult& suite, std::string& error);

}  // namespace desktop
