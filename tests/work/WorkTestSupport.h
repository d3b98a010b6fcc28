#pragma once
// Test support for the background work: the development server on loopback with the server
// environment pointed at it, an engine whose UI-thread queue the test steps, a sleeper that
// records instead of waiting, a simulated clock, recorded notifications, and a fresh shared
// state for every test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SharedStateReset.h"
#include "work/SharedState.h"

// The line the recording sleeper writes for each one-second sleep.
inline constexpr const char* kSleepLine = "test sleep 1000000000ns";

// Returns at once and writes "test sleep <n>ns" to the platform log, so that the sleeps line
// up with the transport's lines.
void RecordingSleep(std::chrono::nanoseconds duration);

// A loopback port on which nothing listens.
int ClosedLoopbackPort();

// A clock and a sleeper under the test's control: time moves only when the test lets a sleep
// end (by its duration) or jumps the clock. Never destroyed, since a thread may still sleep in
// it when the process ends.
class SimulatedTime {
public:
    static SimulatedTime& Instance();

    // Installs the sleeper and the clock source, the clock at nEpochSeconds.
    void Install(std::int64_t nEpochSeconds = std::time(nullptr));
    void Uninstall();

    std::int64_t Now() const;
    void Jump(std::int64_t nSeconds);

    // Waits until a thread sleeps in it; false after a generous bound.
    bool WaitSleeping();
    // Ends one sleep and waits until the thread sleeps again; false after a generous bound.
    bool Release();
    // Ends one sleep without waiting.
    void ReleaseNoWait();

private:
    SimulatedTime() = default;
    static void Sleep(std::chrono::nanoseconds duration);

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::int64_t m_nNowMicros = 0;
    int m_nSleeping = 0;
    int m_nReleases = 0;
};

// Records the watcher's notifications.
class NotiRecorder {
public:
    struct Noti {
        std::string strText1, strText2, strText3;
    };
    static void Record(const char* text1, const char* text2, const char* text3);
    std::vector<Noti> All() const;
    void Clear();
};

class WorkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    DevServer& Server() { return m_server; }
    // Scripts the server's reply to every request with this operation code.
    void Reply(const std::string& strOp, const std::string& strReply);
    // Scripts the server to close without replying: a failed exchange for the client.
    void CloseWithoutReply(const std::string& strOp);
    // The requests received with this operation code, in plain form (decrypted).
    std::vector<std::string> Requests(const std::string& strOp) const;

    // Steps the engine one frame at a time until fnDone holds; false after a generous bound.
    bool StepUntil(const std::function<bool()>& fnDone);
    // Steps a few more frames, so that a second run of a continuation would show.
    void StepFrames(int nFrames);
    // Waits without stepping until fnDone holds; false after a generous bound.
    static bool WaitFor(const std::function<bool()>& fnDone);
    // Whether the engine was asked to end the program (it stays asked for the process).
    bool EndRequested() const;

    // Stores fnCall into slot under the lock.
    static void StoreContinuation(Continuation& slot, Continuation fnCall);
    // Stores a continuation that counts its runs.
    static void StoreCounting(Continuation& slot, std::shared_ptr<std::atomic<int>> pRuns);
    // Stores a counting continuation, calls fnLaunch, steps until it ran, checks that it runs
    // exactly once, and returns g_nResultType as the continuation saw it.
    int LaunchAndWait(Continuation& slot, const std::function<void()>& fnLaunch);

    // Log lines other than the transport's and the sleeper's.
    std::vector<std::string> WorkerLines() const;
    // "send" for each of the transport's send lines and "sleep" for each sleep, in order.
    std::vector<std::string> AttemptTrace() const;

    LogCapture m_log;

private:
    DevServer m_server;
};
