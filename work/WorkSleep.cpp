/*
 * Passes each wait to the installed sleeper, or to the application's clock when there is none; a
 * swap affects later calls, not a wait already begun.
 */
#include "work/WorkSleep.h"

#include <atomic>

#include "util/AppClock.h"

namespace {

std::atomic<WorkSleepFn> s_fnSleeper{nullptr};

}  // namespace

void SetWorkSleeper(WorkSleepFn fnSleep) {
    s_fnSleeper.store(fnSleep);
}

void WorkSleep(std::chrono::nanoseconds duration) {
    if (const WorkSleepFn fnSleep = s_fnSleeper.load()) {
        fnSleep(duration);
    } else {
        CAppClock::Get().SleepFor(duration);
    }
}
