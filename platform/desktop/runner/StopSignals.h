#pragma once
// StopSignals: SIGINT, SIGTERM and SIGHUP stop a run instead of ending the runner where it
// stands: they are blocked in every thread and taken by one watcher thread, which records
// the first; the flows see it, stop their programs and end "interrupted", and the runner
// writes its reports and exits 128 + the signal.
#include <atomic>
#include <thread>

namespace desktop {

class StopSignals {
public:
    // Blocks the signals in the calling thread, and so in every thread it starts from then
    // on: make it before any other thread.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The number of the signal that stopped the run, 0 while none came.
    const std::atomic<int>& Received() const { return m_received; }

private:
    std::atomic<int> m_received{0};
    std::atomic<bool> m_closing{false};
    std::thread m_watcher;
};

// "SIGINT", "SIGTERM" or "SIGHUP" (the signals it takes).
const char* StopSignalName(int signal);

}  // namespace desktop
