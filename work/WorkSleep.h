#pragma once
// Every wait of the workers and the watcher goes through WorkSleep, so tests can run retry gaps
// and poll intervals without waiting. Real sleeping by default.
#include <chrono>

using WorkSleepFn = void (*)(std::chrono::nanoseconds duration);

// Replaces the sleeper for every thread; nullptr restores real sleeping.
void SetWorkSleeper(WorkSleepFn fnSleep);

void WorkSleep(std::chrono::nanoseconds duration);
