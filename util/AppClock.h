#pragma once
// CAppClock: the application's one clock, behind everything in it that waits or tells the
// time. On the wall clock (a phone, the window) time passes by itself. On the virtual clock
// (flows under the runner) the UI thread moves it: whenever every thread of the application
// only waits on it, it jumps straight to the next thing due; while an exchange is in flight
// on a socket it runs at the wall clock's pace, so socket time-outs and a slow server stay
// real; while a counted thread has work of its own it stands still, so the same flow gives
// the same steps however busy the machine is.
//
// Threads: the UI thread moves it (Pass, Skip, Release); the workers and the watcher are
// counted (Join, Leave) and sleep on it (SleepFor); the network marks its exchanges
// (CExchange); any thread reads it and may Interrupt a Pass.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

enum class EClockKind { Wall, Virtual };

class CAppClock {
public:
    static CAppClock& Get();

    // Before the application's threads start. The virtual clock starts at the wall's now.
    void SetKind(EClockKind eKind);
    EClockKind GetKind() const;

    // Any thread: the date and time, and seconds on a steady scale (frame steps, time-outs).
    std::chrono::system_clock::time_point Now() const;
    double Seconds() const;

    // Any thread: blocks until `duration` of the clock's time has passed.
    void SleepFor(std::chrono::nanoseconds duration);

    // A thread of the application whose work the virtual clock waits for: counted from
    // before it starts (Join, on the thread that starts it) to its last step (Leave).
    void Join();
    void Leave();

    // An exchange on a socket, from its connect to its last byte.
    class CExchange {
    public:
        CExchange();
        ~CExchange();
        CExchange(const CExchange&) = delete;
        CExchange& operator=(const CExchange&) = delete;
    };

    // UI thread: lets `fSeconds` pass, or less when interrupted. Wall: waits them out.
    // Virtual: jumps, runs at the wall's pace or stands still, as above; while a counted
    // thread has work of its own for longer than a frame, it returns with less passed.
    void Pass(double fSeconds);
    // Any thread: a Pass in progress (or the next) returns at once.
    void Interrupt();
    // UI thread: moves the clock on by `fSeconds` at once, on either kind (a script's
    // advance); sleepers due on the way wake at their time.
    void Skip(double fSeconds);
    // UI thread, when it stops moving the clock (the loop has ended): sleepers wake now and
    // later sleeps take the wall clock's time, so the workers can finish.
    void Release();

private:
    struct CSleeper {
        int64_t nDueNs;
        bool bWoken = false;
    };

    int64_t NowNsLocked() const;
    int BusyLocked() const;
    int64_t NextDueLocked() const;
    // Virtual: moves to nNs and wakes the sleepers due by then.
    void MoveLocked(int64_t nNs);
    // Virtual: waits until no counted thread has work of its own (for a Pass, also until
    // an exchange begins or Interrupt comes); false when `wait` went by first.
    bool SettleLocked(std::unique_lock<std::mutex>& lock, bool bForPass,
                      std::chrono::nanoseconds wait);

    mutable std::mutex m_mutex;
    std::condition_variable m_cvChange;    // the UI thread's: threads sleep, leave, exchange
    std::condition_variable m_cvSleepers;  // the sleepers': the clock moved
    EClockKind m_eKind = EClockKind::Wall;
    bool m_bReleased = false;
    bool m_bInterrupted = false;
    int64_t m_nSkippedNs = 0;                           // wall: what Skip added
    std::chrono::system_clock::time_point m_startTime;  // virtual: the date at 0
    int64_t m_nVirtualNs = 0;                           // virtual: time since the start
    int m_nJoined = 0;
    int m_nExchanges = 0;
    std::vector<CSleeper*> m_vtSleepers;  // virtual: not woken yet
};
