/*
 * Turns stop signals into a number that other threads can poll. The constructor blocks them and
 * starts a thread that takes them with sigwait; the destructor wakes that thread with a signal of
 * its own and joins it.
 */
#include "platform/desktop/runner/StopSignals.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>

namespace desktop {

namespace {

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

StopSignals::StopSignals() {
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_watcher = std::thread([this, set] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0) continue;
            if (m_closing) return;
            int none = 0;
            // Succeeds only while the value is 0, so a second signal neither replaces the first
            // nor prints again.
            if (m_received.compare_exchange_strong(none, signal)) {
                std::fprintf(stderr, "tolvex test: %s: stopping the flows\n",
                             StopSignalName(signal));
                std::fflush(stderr);
            }
        }
    });
}

StopSignals::~StopSignals() {
    // Set before the SIGHUP is sent, so the woken watcher returns instead of recording a stop.
    m_closing = true;
    pthread_kill(m_watcher.native_handle(), SIGHUP);
    m_watcher.join();
}

const char* StopSignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
    }
    return "a signal";
}

}  // namespace desktop
