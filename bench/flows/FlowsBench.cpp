// The project's flows through the suite runner: the whole suite one flow at a time and
// with as many at once as there are cores (wall time, time per flow), and the peak
// resident memory of one headless application process running the demo flow.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kApp = TOLVEX_BINARY_DIR "/bin/tolvex";

size_t CountFlows() {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(TOLVEX_SOURCE_DIR "/flows"))
        n += entry.path().extension() == ".tvs" &&
             !entry.path().filename().string().starts_with('_');
    return n;
}

// Runs `tolvex test ARGS` quietly; its exit status.
int RunSuite(std::vector<std::string> args) {
    const fs::path out =
        fs::temp_directory_path() / ("tolvex-bench-flows-" + std::to_string(getpid()));
    args.insert(args.begin(), {kApp, "test", "--out", out.string()});
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout)) _exit(127);
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(kApp, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::error_code ec;
    fs::remove_all(out, ec);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Peak resident set of the largest process waited for: the application's VM (first, so
// no earlier run counts).
void BM_HeadlessAppMemory(benchmark::State& state) {
    for (auto _ : state) {
        if (RunSuite({"-j", "1", TOLVEX_SOURCE_DIR "/flows/demo.tvs"}) != 0)
            state.SkipWithError("the demo flow failed");
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
}
BENCHMARK(BM_HeadlessAppMemory)->Iterations(1)->Unit(benchmark::kSecond);

void BM_FlowsSuite(benchmark::State& state) {
    const int jobs = state.range(0) == 0 ? static_cast<int>(std::thread::hardware_concurrency())
                                         : static_cast<int>(state.range(0));
    const size_t flows = CountFlows();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int status = RunSuite({"-j", std::to_string(jobs), TOLVEX_SOURCE_DIR "/flows"});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0) state.SkipWithError("a flow failed");
        state.SetIterationTime(seconds);
        state.counters["flows"] = static_cast<double>(flows);
        state.counters["jobs"] = jobs;
        state.counters["s_per_flow"] = seconds / static_cast<double>(flows);
    }
}
BENCHMARK(BM_FlowsSuite)->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
