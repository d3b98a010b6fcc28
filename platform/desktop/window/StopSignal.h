#pragma once
// StopSignal: while one lives, Ctrl+C (SIGINT) and SIGTERM ask the loop to end by its own path
// instead of ending the process where it stands, so what it writes at its end (a recorded
// flow) is finished. The handlers before it come back when it goes. One at a time.
#include <csignal>

namespace desktop {

class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // A signal came since it was made.
    static bool Raised();

private:
    struct sigaction m_interrupt {};
    struct sigaction m_terminate {};
};

}  // namespace desktop
