#pragma once
// MergeCommand: `tolvex test merge [--junit FILE] [--html DIR] [--html-single FILE]
// [--out DIR] OUT_DIR...`, the results of several runs (the shards of one suite) joined
// into one set of reports, the flows in the suite's order. A flow found in two of them is
// an error: the shards of one suite share none.
#include <cstdio>
#include <string>
#include <vector>

namespace desktop {

// The exit status: 0 when every merged flow passed, 1 when one failed, 2 for a usage error,
// a results file that cannot be read, or a flow that ended with a script error.
int RunMerge(const std::vector<std::string>& args, std::FILE* out);

}  // namespace desktop
