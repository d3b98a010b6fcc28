#pragma once
// The request workers still running. Workers are detached, so nothing joins them; a host
// that is about to end the process (or a test about to end its scenario) waits here until
// the last one has handed over its result, so none is cut off in the middle of writing the
// shared state. The background watcher is not counted: it lives as long as the process.
#include <chrono>

// Called by the launchers: one more worker, before its thread starts, and one fewer, as its
// last step. The application's clock counts them too: a virtual clock waits for their work.
void WorkerStarted();
void WorkerEnded();

// True when no worker runs (any more); false when some still ran after the timeout.
bool WaitForIdleWorkers(std::chrono::milliseconds timeout);
