/*
 * Signal handlers set one process-wide flag, which the loop polls through Raised().
 */
#include "platform/desktop/window/StopSignal.h"

namespace desktop {

namespace {

volatile std::sig_atomic_t g_raised = 0;

void OnSignal(int) {
    g_raised = 1;
}

}  // namespace

StopSignal::StopSignal() {
    // Cleared before the handlers go in, so a signal arriving during construction is not lost.
    g_raised = 0;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_interrupt);
    sigaction(SIGTERM, &action, &m_terminate);
}

StopSignal::~StopSignal() {
    sigaction(SIGINT, &m_interrupt, nullptr);
    sigaction(SIGTERM, &m_terminate, nullptr);
}

bool StopSignal::Raised() {
    return g_raised != 0;
}

}  // namespace desktop
