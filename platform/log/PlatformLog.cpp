/*
 * Formats a line in full, then under one mutex passes it to the installed sink or standard error.
 */
#include "platform/log/PlatformLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

// Never destroyed: a detached worker may log while the process runs its exit handlers.
PlatformLogSink& LogSink() {
    static PlatformLogSink* pSink = new PlatformLogSink();
    return *pSink;
}

}  // namespace

void PlatformLog(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // Measuring uses up an argument list, so the second pass needs its own.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(line.data(), line.size() + 1, fmt, args);
    va_end(args);

    // Held while the sink runs and not recursive: a sink must not call PlatformLog or
    // SetPlatformLogSink.
    std::lock_guard lock(LogMutex());
    if (LogSink()) {
        LogSink()(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void SetPlatformLogSink(PlatformLogSink sink) {
    std::lock_guard lock(LogMutex());
    LogSink() = std::move(sink);
}
