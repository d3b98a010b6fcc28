// The project's flows through the suite runner: the whole suite one flow at a time, with as
// many at once as there are cores, and two at once on two cores (wall time, time per flow,
// the processor time of the processes per flow), on the virtual clock (the runner's
// default); start-up to the settled service screen; the refresh countdown waited out on the
// virtual clock and on the real one; the watcher at a two-minute interval notifying twice;
// and the peak resident memory of one headless application process running the demo flow.
#include <benchmark/benchmark.h>
#include <sched.h>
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

constexpr const char* kBenchFlows = TOLVEX_SOURCE_DIR "/bench/flows/flows/";

// Processor time of the processes waited for so far, seconds.
double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs `tolvex test ARGS` quietly; its exit status. With `cores`, on the first that many
// processors only, as `taskset` would.
int RunSuite(std::vector<std::string> args, int cores = 0) {
    const fs::path out =
        fs::temp_directory_path() / ("tolvex-bench-flows-" + std::to_string(getpid()));
    args.insert(args.begin(), {kApp, "test", "--out", out.string()});
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout)) _exit(127);
        if (cores > 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int cpu = 0; cpu < cores; ++cpu) CPU_SET(cpu, &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(127);
        }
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

// Wall seconds of one run of `tolvex test ARGS`, or a skip when a flow failed.
double TimedSuite(benchmark::State& state, std::vector<std::string> args, int cores = 0) {
    const auto start = std::chrono::steady_clock::now();
    const int status = RunSuite(std::move(args), cores);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) state.SkipWithError("a flow failed");
    return seconds;
}

// Arguments: flows at once (0: the cores), and the cores to run on (0: all).
void BM_FlowsSuite(benchmark::State& state) {
    const int jobs = state.range(0) == 0 ? static_cast<int>(std::thread::hardware_concurrency())
                                         : static_cast<int>(state.range(0));
    const int cores = static_cast<int>(state.range(1));
    const size_t flows = CountFlows();
    for (auto _ : state) {
        const double cpu = ChildrenCpuSeconds();
        const double seconds =
            TimedSuite(state, {"-j", std::to_string(jobs), TOLVEX_SOURCE_DIR "/flows"}, cores);
        state.SetIterationTime(seconds);
        state.counters["flows"] = static_cast<double>(flows);
        state.counters["jobs"] = jobs;
        state.counters["cores"] = cores ? cores : std::thread::hardware_concurrency();
        state.counters["s_per_flow"] = seconds / static_cast<double>(flows);
        state.counters["cpu_s_per_flow"] =
            (ChildrenCpuSeconds() - cpu) / static_cast<double>(flows);
    }
}
BENCHMARK(BM_FlowsSuite)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({2, 2})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// A flow from start-up to the settled service screen (login, the notice, the
// advertisement), the processes' start included; beside it a flow that only waits for the
// login panel, which is what starting the processes costs.
void BM_StartUpToServiceScreen(benchmark::State& state) {
    for (auto _ : state) {
        state.counters["login_panel_flow_s"] =
            TimedSuite(state, {std::string(kBenchFlows) + "login-screen.tvs"});
        state.SetIterationTime(
            TimedSuite(state, {std::string(kBenchFlows) + "service-screen.tvs"}));
    }
}
BENCHMARK(BM_StartUpToServiceScreen)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

// The refresh countdown waited out without advance, on the virtual clock and the real one.
void BM_CountdownWaitedOut(benchmark::State& state) {
    const bool real = state.range(0) == 1;
    state.SetLabel(real ? "real clock" : "virtual clock");
    for (auto _ : state)
        state.SetIterationTime(TimedSuite(state, {"--clock", real ? "real" : "virtual",
                                                  std::string(kBenchFlows) + "countdown.tvs"}));
}
BENCHMARK(BM_CountdownWaitedOut)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The watcher at a two-minute interval notifying twice, on the virtual clock.
void BM_WatcherTwoPolls(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(TimedSuite(state, {std::string(kBenchFlows) + "watcher.tvs"}));
}
BENCHMARK(BM_WatcherTwoPolls)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
