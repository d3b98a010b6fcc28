// The application's clock: on the virtual kind, sleepers wake in the order and at the times
// they are due while the UI thread lets time pass; an exchange in flight holds it to the wall
// clock's pace; a counted thread at work of its own holds it still; advance (Skip) wakes what
// falls due on the way on either kind; a Release lets the workers finish.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "util/AppClock.h"

namespace {

using namespace std::chrono_literals;

class AppClockTest : public ::testing::Test {
protected:
    void SetUp() override { m_clock.SetKind(EClockKind::Virtual); }
    void TearDown() override { m_clock.SetKind(EClockKind::Wall); }

    // A counted thread that sleeps each of `sleeps` and notes the clock as it wakes.
    std::thread Sleeper(std::vector<std::chrono::milliseconds> sleeps, int id) {
        m_clock.Join();
        return std::thread([this, sleeps, id] {
            for (auto sleep : sleeps) {
                m_clock.SleepFor(sleep);
                std::lock_guard lock(m_mutex);
                m_vtWoken.push_back({id, m_clock.Seconds()});
            }
            m_clock.Leave();
        });
    }

    CAppClock& m_clock = CAppClock::Get();
    std::mutex m_mutex;
    std::vector<std::pair<int, double>> m_vtWoken;
};

TEST_F(AppClockTest, SleepersWakeAtTheirTimesInOrderWithoutWaiting) {
    std::thread a = Sleeper({3000ms, 120000ms}, 1);
    std::thread b = Sleeper({1000ms, 500ms}, 2);
    const auto started = std::chrono::steady_clock::now();
    // A pass gives up after a frame while a thread has yet to reach its first sleep.
    while (m_clock.Seconds() < 200) m_clock.Pass(200 - m_clock.Seconds());
    a.join();
    b.join();
    EXPECT_DOUBLE_EQ(m_clock.Seconds(), 200);
    const std::vector<std::pair<int, double>> expected = {{2, 1}, {2, 1.5}, {1, 3}, {1, 123}};
    EXPECT_EQ(m_vtWoken, expected);
    // Two minutes and more of the application's time; a guard against real sleeping only.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

TEST_F(AppClockTest, AnExchangeInFlightKeepsTheWallClocksPace) {
    m_clock.Join();
    std::atomic<bool> begun{false};
    std::thread exchange([this, &begun] {
        {
            const CAppClock::CExchange inFlight;
            begun = true;
            std::this_thread::sleep_for(300ms);
        }
        m_clock.SleepFor(10s);
        m_clock.Leave();
    });
    while (!begun) std::this_thread::sleep_for(1ms);
    const auto started = std::chrono::steady_clock::now();
    m_clock.Pass(0.1);
    // A tenth of a second of its time took a tenth on the wall, the exchange still in flight.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 95ms);
    EXPECT_NEAR(m_clock.Seconds(), 0.1, 1e-6);
    while (m_clock.Seconds() < 60.1 - 1e-6) m_clock.Pass(60.1 - m_clock.Seconds());
    exchange.join();
    EXPECT_NEAR(m_clock.Seconds(), 60.1, 1e-6);
}

TEST_F(AppClockTest, AThreadAtWorkOfItsOwnHoldsTheClockStill) {
    m_clock.Join();
    m_clock.Pass(5);
    EXPECT_EQ(m_clock.Seconds(), 0);
    // An interrupt ends a pass early too: a callable was posted for the UI thread.
    m_clock.Leave();
    m_clock.Interrupt();
    m_clock.Pass(5);
    EXPECT_EQ(m_clock.Seconds(), 0);
    m_clock.Pass(5);
    EXPECT_EQ(m_clock.Seconds(), 5);
}

TEST_F(AppClockTest, SkipWakesWhatFallsDueOnTheWayOnEitherKind) {
    std::thread a = Sleeper({2000ms, 2000ms}, 1);
    // Skip waits for the sleeper's first sleep, as for its second.
    m_clock.Skip(10);
    a.join();
    const std::vector<std::pair<int, double>> expected = {{1, 2}, {1, 4}};
    EXPECT_EQ(m_vtWoken, expected);
    EXPECT_EQ(m_clock.Seconds(), 10);

    m_clock.SetKind(EClockKind::Wall);
    const auto date = m_clock.Now();
    std::atomic<bool> woken{false};
    std::thread b([this, &woken] {
        m_clock.SleepFor(3600s);
        woken = true;
    });
    // Ten minutes at a time: however late the sleeper began, it wakes after its hour.
    while (!woken) {
        m_clock.Skip(600);
        std::this_thread::sleep_for(5ms);
    }
    b.join();
    EXPECT_GE(m_clock.Now() - date, 3600s);
}

TEST_F(AppClockTest, AReleasedClockLetsTheSleepersFinish) {
    std::thread a = Sleeper({3600000ms, 10ms}, 1);
    std::this_thread::sleep_for(20ms);
    m_clock.Release();
    a.join();
    ASSERT_EQ(m_vtWoken.size(), 2u);
}

}  // namespace
