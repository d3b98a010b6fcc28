/*
 * Splits a suite into parts that separate runs can work out without talking to each other. Each
 * run computes the whole assignment and keeps only its own part. Flows are put in path order first
 * and ties are settled by that order, so runs given the same flows, durations and count agree on
 * which part holds which flow.
 */
#include "platform/desktop/runner/SuiteShard.h"

#include <algorithm>
#include <charconv>
#include <numeric>

namespace desktop {

namespace {

constexpr int kMaxShards = 1000;

bool ParseCount(std::string_view text, int& value) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text, so "3x" and an empty text are both refused.
    return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

bool ParseShard(const std::string& text, Shard& shard, std::string& error) {
    const size_t slash = text.find('/');
    // Parsed into a local first, so the caller's shard stays as it was when the text is refused.
    Shard parsed;
    if (slash == std::string::npos ||
        !ParseCount(std::string_view(text).substr(0, slash), parsed.index) ||
        !ParseCount(std::string_view(text).substr(slash + 1), parsed.count) || parsed.count < 1 ||
        parsed.count > kMaxShards || parsed.index < 1 || parsed.index > parsed.count) {
        error = "--shard expects K/N with 1 <= K <= N <= " + std::to_string(kMaxShards) + ", not " +
                text;
        return false;
    }
    shard = parsed;
    return true;
}

std::vector<size_t> PickShard(const std::vector<Flow>& flows, const Shard& shard,
                              const FlowDurations& durations) {
    std::vector<size_t> byPath(flows.size());
    std::iota(byPath.begin(), byPath.end(), 0);
    std::stable_sort(byPath.begin(), byPath.end(),
                     [&](size_t a, size_t b) { return flows[a].path < flows[b].path; });
    std::vector<int> part(flows.size());
    if (durations.empty()) {
        // With 3 parts, five flows in path order go to parts 0, 1, 2, 0 and 1.
        for (size_t i = 0; i < byPath.size(); ++i)
            part[byPath[i]] = static_cast<int>(i % static_cast<size_t>(shard.count));
    } else {
        double known = 0;
        int counted = 0;
        for (const Flow& flow : flows)
            if (const auto it = durations.find(flow.path); it != durations.end()) {
                known += it->second;
                ++counted;
            }
        // With known times of 4 and 8, a flow without one counts as 6. When no flow has a known
        // time each counts as 1, which evens out the number of flows.
        const double fallback = counted ? known / counted : 1;
        const auto time = [&](size_t i) {
            const auto it = durations.find(flows[i].path);
            return it != durations.end() ? it->second : fallback;
        };
        std::vector<size_t> longest = byPath;
        // Stable over the path order, so flows with equal times are placed alike in every run.
        std::stable_sort(longest.begin(), longest.end(),
                         [&](size_t a, size_t b) { return time(a) > time(b); });
        std::vector<double> load(static_cast<size_t>(shard.count), 0);
        for (size_t i : longest) {
            // The first of equally light parts wins. Times 5, 4 and 3 over two parts: 5 goes to
            // part 0, 4 to part 1, then 3 to part 1 as 4 is less than 5.
            const size_t lightest =
                static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
            load[lightest] += time(i);
            part[i] = static_cast<int>(lightest);
        }
    }
    std::vector<size_t> picked;
    // Walks the flows in the caller's order, not by path. The shard's index counts from 1, the
    // parts from 0.
    for (size_t i = 0; i < flows.size(); ++i)
        if (part[i] == shard.index - 1) picked.push_back(i);
    return picked;
}

}  // namespace desktop
