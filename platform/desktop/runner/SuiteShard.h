#pragma once
// SuiteShard: the K-th of N parts of a suite, for runs side by side on several machines.
// Each flow lies in exactly one part, and the parts depend only on the set of flow paths
// (not on the order they were named in): without durations the flows, in path order, are
// dealt out in turn; with them, the longest first into the part with the least time so
// far, a flow without a time counted at the mean of the others.
#include <string>
#include <vector>

#include "platform/desktop/runner/Durations.h"
#include "platform/desktop/runner/FlowSuite.h"

namespace desktop {

struct Shard {
    int index = 1;  // K, from 1
    int count = 1;  // N
};

// "K/N" with 1 <= K <= N <= 1000; false with `error`.
bool ParseShard(const std::string& text, Shard& shard, std::string& error);

// The places in `flows` of the flows of the shard, in suite order.
std::vector<size_t> PickShard(const std::vector<Flow>& flows, const Shard& shard,
                              const FlowDurations& durations);

}  // namespace desktop
