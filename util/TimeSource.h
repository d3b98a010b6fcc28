#pragma once
// The one place CMyTime reads the time: the application's clock (util/AppClock.h) by
// default; a test installs its own source to move time without waiting. Installing and reading are
// safe from any thread, and a source runs without any lock held, so it may take locks of its own.
#include <chrono>
#include <functional>

using TimeSource = std::function<std::chrono::system_clock::time_point()>;

// Installs source for every later capture; an empty source restores the application's clock.
void SetTimeSource(TimeSource source);

// The current time of the installed source.
std::chrono::system_clock::time_point CurrentSystemTime();
