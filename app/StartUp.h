#pragma once
// The body of the host's start-up entry, for callers on the native side: creates the
// process's engine when none runs, replaces the application object and launches it on
// the calling thread.
void StartApplication();
