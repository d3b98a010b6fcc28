/*
 * Holds one process-wide time source behind a mutex, with CAppClock as the fallback.
 */
#include "util/TimeSource.h"

#include <memory>
#include <mutex>

#include "util/AppClock.h"

namespace {

std::mutex& SourceMutex() {
    static std::mutex mutex;
    return mutex;
}

// Null means the system clock.
std::shared_ptr<const TimeSource>& InstalledSource() {
    static std::shared_ptr<const TimeSource> source;
    return source;
}

}  // namespace

void SetTimeSource(TimeSource source) {
    auto installed = source ? std::make_shared<const TimeSource>(std::move(source)) : nullptr;
    std::lock_guard lock(SourceMutex());
    // The old source moves into installed, which was declared before the lock and so is destroyed
    // after the mutex is released.
    InstalledSource().swap(installed);
}

std::chrono::system_clock::time_point CurrentSystemTime() {
    std::shared_ptr<const TimeSource> source;
    {
        std::lock_guard lock(SourceMutex());
        // The shared copy keeps the source alive if another thread replaces it during the call.
        source = InstalledSource();
    }
    return source ? (*source)() : CAppClock::Get().Now();
}
