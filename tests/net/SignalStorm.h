#pragma once
// Signals one thread over and over while it waits in a socket call, as the signals of a
// process that hosts a Java VM would. The handler is installed with SA_RESTART, which does
// not restart a socket wait that has a time-out.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

class CSignalStorm {
public:
    // Signals the calling thread every millisecond until destroyed, for 10 s at most, so that
    // a wait that starts over at every signal ends the test late instead of never.
    CSignalStorm() : m_target(pthread_self()) {
        InstallHandler();
        m_thread = std::thread([this] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!m_bStop && std::chrono::steady_clock::now() < end) {
                pthread_kill(m_target, SIGUSR1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~CSignalStorm() {
        m_bStop = true;
        m_thread.join();
    }
    CSignalStorm(const CSignalStorm&) = delete;
    CSignalStorm& operator=(const CSignalStorm&) = delete;

    // Signals handled in the process so far.
    static int Handled() { return s_nHandled.load(); }

private:
    // Installed once and left in place, so a signal still on its way never meets the default
    // action, which would end the process.
    static void InstallHandler() {
        static const bool s_bInstalled = [] {
            struct sigaction action {};
            action.sa_handler = [](int) { s_nHandled.fetch_add(1); };
            action.sa_flags = SA_RESTART;
            sigemptyset(&action.sa_mask);
            return sigaction(SIGUSR1, &action, nullptr) == 0;
        }();
        (void)s_bInstalled;
    }

    static inline std::atomic<int> s_nHandled{0};
    pthread_t m_target;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
