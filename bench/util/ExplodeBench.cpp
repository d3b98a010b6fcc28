// Explode's cost per byte of a reply: it must stay flat from 1 KB to 100 KB, since the
// replies of the request lists grow with the number of call requests.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "util/MyFormat.h"

namespace {

// A reply of size bytes made of 10-byte fields with " " around some of them, so that the
// trimming runs as it does on real replies.
std::string MakeReply(std::size_t size) {
    std::string reply;
    reply.reserve(size + 11);
    for (int i = 0; reply.size() < size; ++i) reply += (i % 3 == 0) ? " 12345678 &" : "abcdefghij&";
    reply.resize(size);
    return reply;
}

void BM_Explode(benchmark::State& state) {
    const std::string reply = MakeReply(static_cast<std::size_t>(state.range(0)));
    std::vector<std::string> fields;
    for (auto _ : state) {
        CMyFormat::Explode(fields, "&", reply, true);
        benchmark::DoNotOptimize(fields.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(reply.size()));
    state.counters["fields"] = static_cast<double>(fields.size());
    state.counters["time_per_byte"] = benchmark::Counter(
        static_cast<double>(reply.size()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_Explode)->Arg(1000)->Arg(10000)->Arg(100000);
