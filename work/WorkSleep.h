#pragma once
// Every wait of the workers and the watcher goes through WorkSleep, so tests can run retry gaps
// and poll intervals without waiting. By default it sleeps on the application's clock
// (util/AppClock.h): the wall clock's time, or the virtual clock's.
#include <chrono>

using WorkSleepFn = void (*)(std::chrono::nanoseconds duration);

// Replaces the sleeper for every thread; nullptr restores sleeping on the application's clock.
void SetWorkSleeper(WorkSleepFn fnSleep);

void WorkSleep(std::chrono::nanoseconds duration);
