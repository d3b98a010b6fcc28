#pragma once
// The one diagnostic log of the system: printf-style, no levels. On a phone the lines
// go to the platform log; here they go to standard error. Tests install a sink to
// read the exact lines.
#include <functional>
#include <string_view>

void PlatformLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Receives every formatted line (without a trailing newline). An empty sink restores
// standard error. Safe to call from any thread; the sink runs under the log's lock.
using PlatformLogSink = std::function<void(std::string_view line)>;
void SetPlatformLogSink(PlatformLogSink sink);
