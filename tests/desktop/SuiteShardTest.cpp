// The parts of a suite split across machines: every flow in exactly one part, the same
// parts whatever order the flows were named in, and with durations the long flows apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/desktop/runner/SuiteShard.h"

namespace desktop {
namespace {

// Only the path is filled in; the durations are handed over separately, keyed by that path.
std::vector<Flow> Flows(const std::vector<std::string>& paths) {
    std::vector<Flow> flows;
    for (const std::string& path : paths) {
        Flow flow;
        flow.path = path;
        flows.push_back(flow);
    }
    return flows;
}

// Each part's flow paths, sorted.
std::vector<std::set<std::string>> Parts(const std::vector<Flow>& flows, int count,
                                         const FlowDurations& durations) {
    std::vector<std::set<std::string>> parts;
    // Parts are numbered from 1 to count, as in the text 2/3, not from 0.
    for (int k = 1; k <= count; ++k) {
        std::set<std::string> part;
        // PickShard returns positions in the list it was given, and these change with the order.
        // Turning them into paths makes parts from differently ordered lists comparable.
        for (size_t i : PickShard(flows, {k, count}, durations)) part.insert(flows[i].path);
        parts.push_back(part);
    }
    return parts;
}

TEST(SuiteShardTest, EveryFlowLiesInExactlyOnePartWhateverTheOrder) {
    const std::vector<std::string> paths = {"s/a.tvs", "s/b.tvs", "s/c.tvs", "s/d.tvs",
                                            "s/e.tvs", "t/a.tvs", "t/f.tvs"};
    // Four of the seven flows have no duration, so the split must also place flows whose time is
    // unknown.
    const FlowDurations timed = {{"s/a.tvs", 30}, {"s/b.tvs", 1}, {"t/f.tvs", 12}};
    for (const FlowDurations& durations : {FlowDurations{}, timed}) {
        // With 10 parts for 7 flows at least three parts stay empty, which has to work too.
        for (int count : {1, 2, 3, 7, 10}) {
            const auto parts = Parts(Flows(paths), count, durations);
            // A multiset keeps repeats, so a flow in two parts shows as one path too many and a
            // lost flow as one too few.
            std::multiset<std::string> all;
            for (const auto& part : parts) all.insert(part.begin(), part.end());
            EXPECT_EQ(all, std::multiset<std::string>(paths.begin(), paths.end())) << count;
            std::vector<std::string> reversed(paths.rbegin(), paths.rend());
            EXPECT_EQ(Parts(Flows(reversed), count, durations), parts) << count;
        }
    }
}

TEST(SuiteShardTest, DurationsKeepTheLongFlowsApart) {
    const auto flows = Flows({"a.tvs", "b.tvs", "c.tvs", "d.tvs", "e.tvs", "f.tvs"});
    // Dealt out in turn, a.tvs and c.tvs would share the first of two parts.
    const FlowDurations durations = {{"a.tvs", 60}, {"b.tvs", 2},  {"c.tvs", 50},
                                     {"d.tvs", 3},  {"e.tvs", 40}, {"f.tvs", 5}};
    const auto parts = Parts(flows, 2, durations);
    const auto time = [&](const std::set<std::string>& part) {
        double sum = 0;
        for (const auto& path : part) sum += durations.at(path);
        return sum;
    };
    // The result is that of giving the longest flow left to the part with less time so far: 60 |
    // 50, then 40 to the second (90), then 5, 3 and 2 to the first (70).
    EXPECT_EQ(parts[0], (std::set<std::string>{"a.tvs", "b.tvs", "d.tvs", "f.tvs"}));
    EXPECT_EQ(time(parts[0]), 70);
    EXPECT_EQ(time(parts[1]), 90);
}

TEST(SuiteShardTest, ShardTextIsChecked) {
    Shard shard;
    std::string error;
    EXPECT_TRUE(ParseShard("2/3", shard, error));
    EXPECT_EQ(shard.index, 2);
    EXPECT_EQ(shard.count, 3);
    // The index has to lie between 1 and the count, nothing may follow the number, and a count of
    // 1001 is already too large.
    for (const char* bad : {"0/3", "4/3", "3", "1/0", "a/b", "1/3x", "-1/3", "1/1001", ""}) {
        EXPECT_FALSE(ParseShard(bad, shard, error)) << bad;
        EXPECT_NE(error.find("--shard expects K/N"), std::string::npos) << bad;
    }
}

}  // namespace
}  // namespace desktop
