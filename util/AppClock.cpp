#include "util/AppClock.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace std::chrono;

// How long the UI thread waits for a counted thread's own work before it runs a frame with
// the clock standing still (a script's wall-clock guard still counts meanwhile).
constexpr nanoseconds kSettleWait = milliseconds(16);
// How long a skip waits for it before it goes on regardless: a thread that never settles
// must not hold an advance for ever.
constexpr nanoseconds kSkipSettleWait = seconds(2);

// Rounded up, and never below a microsecond: a wait computed as the difference of two
// times may come out a hair short of its end, and must still reach it.
int64_t ToNs(double fSeconds) {
    if (fSeconds <= 0) return 0;
    return std::max<int64_t>(static_cast<int64_t>(std::ceil(fSeconds * 1e9)), 1000);
}

int64_t SteadyNs() {
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

CAppClock& CAppClock::Get() {
    // Never destroyed: a detached worker may still sleep on it while the process exits.
    static CAppClock* pClock = new CAppClock();
    return *pClock;
}

void CAppClock::SetKind(EClockKind eKind) {
    std::lock_guard lock(m_mutex);
    m_eKind = eKind;
    m_startTime = system_clock::now();
    m_nVirtualNs = 0;
    m_nSkippedNs = 0;
    m_bReleased = false;
}

EClockKind CAppClock::GetKind() const {
    std::lock_guard lock(m_mutex);
    return m_eKind;
}

system_clock::time_point CAppClock::Now() const {
    std::lock_guard lock(m_mutex);
    if (m_eKind == EClockKind::Virtual)
        return m_startTime + duration_cast<system_clock::duration>(nanoseconds(m_nVirtualNs));
    return system_clock::now() + duration_cast<system_clock::duration>(nanoseconds(m_nSkippedNs));
}

double CAppClock::Seconds() const {
    std::lock_guard lock(m_mutex);
    return static_cast<double>(NowNsLocked()) / 1e9;
}

int64_t CAppClock::NowNsLocked() const {
    return m_eKind == EClockKind::Virtual ? m_nVirtualNs : SteadyNs() + m_nSkippedNs;
}

void CAppClock::SleepFor(nanoseconds duration) {
    std::unique_lock lock(m_mutex);
    const int64_t nDueNs = NowNsLocked() + duration.count();
    if (m_eKind == EClockKind::Wall || m_bReleased) {
        // Skip may bring the time due nearer; after a Release the virtual time stands.
        const int64_t nWallDueNs = SteadyNs() + duration.count();
        for (;;) {
            const int64_t nLeftNs = m_bReleased ? nWallDueNs - SteadyNs() : nDueNs - NowNsLocked();
            if (nLeftNs <= 0) return;
            m_cvSleepers.wait_for(lock, nanoseconds(nLeftNs));
        }
    }
    CSleeper sleeper{nDueNs};
    m_vtSleepers.push_back(&sleeper);
    m_cvChange.notify_all();
    m_cvSleepers.wait(lock, [&] { return sleeper.bWoken; });
}

void CAppClock::Join() {
    std::lock_guard lock(m_mutex);
    ++m_nJoined;
}

void CAppClock::Leave() {
    std::lock_guard lock(m_mutex);
    --m_nJoined;
    m_cvChange.notify_all();
}

CAppClock::CExchange::CExchange() {
    CAppClock& clock = Get();
    std::lock_guard lock(clock.m_mutex);
    ++clock.m_nExchanges;
    clock.m_cvChange.notify_all();
}

CAppClock::CExchange::~CExchange() {
    CAppClock& clock = Get();
    std::lock_guard lock(clock.m_mutex);
    --clock.m_nExchanges;
    clock.m_cvChange.notify_all();
}

int CAppClock::BusyLocked() const {
    return m_nJoined - static_cast<int>(m_vtSleepers.size()) - m_nExchanges;
}

int64_t CAppClock::NextDueLocked() const {
    int64_t nDueNs = INT64_MAX;
    for (const CSleeper* pSleeper : m_vtSleepers) nDueNs = std::min(nDueNs, pSleeper->nDueNs);
    return nDueNs;
}

void CAppClock::MoveLocked(int64_t nNs) {
    m_nVirtualNs = std::max(m_nVirtualNs, nNs);
    const auto due = [this](CSleeper* pSleeper) {
        if (pSleeper->nDueNs > m_nVirtualNs) return false;
        pSleeper->bWoken = true;
        return true;
    };
    const auto end = std::remove_if(m_vtSleepers.begin(), m_vtSleepers.end(), due);
    if (end == m_vtSleepers.end()) return;
    m_vtSleepers.erase(end, m_vtSleepers.end());
    m_cvSleepers.notify_all();
}

bool CAppClock::SettleLocked(std::unique_lock<std::mutex>& lock, bool bForPass, nanoseconds wait) {
    return m_cvChange.wait_for(lock, wait, [&] {
        return BusyLocked() <= 0 || (bForPass && (m_nExchanges > 0 || m_bInterrupted));
    });
}

void CAppClock::Pass(double fSeconds) {
    std::unique_lock lock(m_mutex);
    if (m_eKind == EClockKind::Wall || m_bReleased) {
        m_cvChange.wait_for(lock, nanoseconds(ToNs(fSeconds)), [this] { return m_bInterrupted; });
        m_bInterrupted = false;
        return;
    }
    const int64_t nTargetNs = m_nVirtualNs + ToNs(fSeconds);
    while (!m_bInterrupted && m_nVirtualNs < nTargetNs) {
        if (m_nExchanges > 0) {
            // On a socket: the wall clock's pace, until it ends or the time is up.
            const int64_t nFromNs = SteadyNs();
            const int64_t nLeftNs = nTargetNs - m_nVirtualNs;
            m_cvChange.wait_for(lock, nanoseconds(nLeftNs),
                                [this] { return m_nExchanges == 0 || m_bInterrupted; });
            MoveLocked(m_nVirtualNs + std::min(nLeftNs, SteadyNs() - nFromNs));
        } else if (BusyLocked() > 0) {
            if (!SettleLocked(lock, true, kSettleWait)) break;
        } else {
            MoveLocked(std::min(nTargetNs, NextDueLocked()));
        }
    }
    m_bInterrupted = false;
}

void CAppClock::Interrupt() {
    std::lock_guard lock(m_mutex);
    m_bInterrupted = true;
    m_cvChange.notify_all();
}

void CAppClock::Skip(double fSeconds) {
    std::unique_lock lock(m_mutex);
    const int64_t nSkipNs = ToNs(fSeconds);
    if (m_eKind == EClockKind::Wall) {
        m_nSkippedNs += nSkipNs;
        m_cvSleepers.notify_all();
        return;
    }
    const int64_t nTargetNs = m_nVirtualNs + nSkipNs;
    // What wakes on the way runs up to its next sleep or exchange before the clock goes on,
    // as it would have at that time; an exchange does not hold the skip back.
    while (m_nVirtualNs < nTargetNs) {
        if (!m_bReleased && BusyLocked() > 0) SettleLocked(lock, false, kSkipSettleWait);
        MoveLocked(std::min(nTargetNs, NextDueLocked()));
    }
}

void CAppClock::Release() {
    std::lock_guard lock(m_mutex);
    m_bReleased = true;
    for (CSleeper* pSleeper : m_vtSleepers) pSleeper->bWoken = true;
    m_vtSleepers.clear();
    m_cvSleepers.notify_all();
}
