/*
 * Runs flows on a pool of threads that share one index counter, and collects the outcomes in the
 * order the flows were given. Each outcome starts out as interrupted, and a worker overwrites the
 * one at its index once its flow has ended. One mutex covers both printing and storing, and the
 * suite is returned only after the workers have been joined.
 */
#include "platform/desktop/runner/SuiteRunner.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

namespace desktop {

namespace {

std::string LocalTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

const char* Word(FlowResult::Status status) {
    switch (status) {
        case FlowResult::Status::kPassed:
            return "PASS ";
        case FlowResult::Status::kFailed:
            return "FAIL ";
        case FlowResult::Status::kError:
            return "ERROR";
        case FlowResult::Status::kInterrupted:
            return "INTR ";
    }
    return "ERROR";
}

// A file below the working folder by its path from there, any other as it stands.
std::string Shortened(const std::string& file) {
    std::error_code ec;
    // Works on the path text alone. From /work, /work/a/b.png prints as a/b.png, while /tmp/b.png
    // would start with ".." and so keeps its full path.
    const std::filesystem::path relative =
        std::filesystem::path(file).lexically_relative(std::filesystem::current_path(ec));
    return relative.empty() || *relative.begin() == ".." ? file : relative.string();
}

void PrintFinished(std::FILE* out, const FlowOutcome& outcome) {
    const FlowResult& result = outcome.result;
    std::fprintf(out, "%s %s (%.1f s)\n", Word(result.status), outcome.flow.path.c_str(),
                 result.seconds);
    for (const FlowStep& step : result.steps)
        if (step.updated)
            std::fprintf(out, "    baseline written: %s\n", Shortened(step.baseline).c_str());
    if (result.status != FlowResult::Status::kPassed) {
        std::istringstream lines(result.message);
        for (std::string line; std::getline(lines, line);)
            std::fprintf(out, "    %s\n", line.c_str());
        std::fprintf(out, "    artefacts: %s\n", result.artefacts.c_str());
    }
    // Flushed for each flow, so that progress shows at once even when the output is a pipe or a
    // file.
    std::fflush(out);
}

}  // namespace

SuiteResult RunSuite(const std::vector<Flow>& flows, const FlowSetting& setting, int jobs,
                     std::FILE* out) {
    SuiteResult suite;
    suite.started = LocalTimestamp();
    // Each stays so when an interruption keeps it from running.
    for (const Flow& flow : flows) {
        FlowResult notRun;
        notRun.status = FlowResult::Status::kInterrupted;
        notRun.message = "not run: the run was interrupted";
        suite.flows.push_back({flow, std::move(notRun)});
    }
    const auto start = std::chrono::steady_clock::now();
    std::atomic<size_t> next{0};
    std::mutex printing;
    const auto work = [&] {
        // The stop signal is tested before an index is taken, so an interrupted worker claims no
        // further flow. The atomic increment gives each index to one worker; the counter may run
        // past the size, which ends the loop.
        for (size_t i; !setting.StopSignal() && (i = next++) < flows.size();) {
            FlowOutcome outcome{flows[i], RunFlow(flows[i], setting)};
            // Locked only after the flow has run, so flows overlap but the lines of two finished
            // flows do not mix.
            std::lock_guard lock(printing);
            PrintFinished(out, outcome);
            suite.flows[i] = std::move(outcome);
        }
    };
    std::vector<std::jthread> workers;
    // Jobs of 0 or less still give one worker, and there are never more workers than flows: 8 jobs
    // for 3 flows start 3 threads.
    const size_t count = std::min<size_t>(std::max(jobs, 1), flows.size());
    for (size_t k = 0; k < count; ++k) workers.emplace_back(work);
    // Destroying a jthread joins it, so this waits for the flows still running. It must come
    // before the time is taken and the suite returned, since the workers use these locals by
    // reference.
    workers.clear();
    suite.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return suite;
}

}  // namespace desktop
