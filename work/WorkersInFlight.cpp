/*
 * Keeps a count of running workers under its own mutex and lets a caller block until it reaches
 * zero. Each WorkerStarted needs exactly one WorkerEnded, which also pairs the clock's Join with
 * its Leave.
 */
#include "work/WorkersInFlight.h"

#include <condition_variable>
#include <mutex>

#include "util/AppClock.h"

namespace {

// Never destroyed: a worker may end while the process runs its exit handlers.
struct CInFlight {
    std::mutex mutex;
    std::condition_variable idle;
    int nRunning = 0;
};

CInFlight& InFlight() {
    static CInFlight* pInFlight = new CInFlight();
    return *pInFlight;
}

}  // namespace

void WorkerStarted() {
    CAppClock::Get().Join();
    std::lock_guard lock(InFlight().mutex);
    ++InFlight().nRunning;
}

void WorkerEnded() {
    CInFlight& inFlight = InFlight();
    {
        std::lock_guard lock(inFlight.mutex);
        if (--inFlight.nRunning == 0) inFlight.idle.notify_all();
    }
    CAppClock::Get().Leave();
}

bool WaitForIdleWorkers(std::chrono::milliseconds timeout) {
    CInFlight& inFlight = InFlight();
    std::unique_lock lock(inFlight.mutex);
    // The predicate is tested before the first wait, so a count already at 0 returns true at once,
    // even with a zero timeout.
    return inFlight.idle.wait_for(lock, timeout, [&] { return inFlight.nRunning == 0; });
}
