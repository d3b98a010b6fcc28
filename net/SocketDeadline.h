#pragma once
// One time limit over a loop of socket calls that a signal or a short count may cut short:
// each further call is given only the time that is left, so the limit keeps its length
// overall however often the call is repeated.
#include <sys/time.h>

#include <chrono>

class CSocketDeadline {
public:
    using Clock = std::chrono::steady_clock;

    // A limit of wait from now.
    explicit CSocketDeadline(std::chrono::microseconds wait);
    // The limit a socket time-out option (SO_SNDTIMEO or SO_RCVTIMEO) sets, from now; an
    // option of 0 (or one that cannot be read) is no limit. Renew shortens the option, so the
    // destructor restores it.
    CSocketDeadline(int nSocket, int nOption);
    ~CSocketDeadline();
    CSocketDeadline(const CSocketDeadline&) = delete;
    CSocketDeadline& operator=(const CSocketDeadline&) = delete;

    // Milliseconds left, rounded up, as poll takes them: 0 once the limit has passed.
    int LeftMilliSec() const;
    // Before a further call: false once the limit has passed; otherwise the socket option,
    // when there is one, now holds the time left.
    bool Renew();

private:
    std::chrono::microseconds Left() const;

    int m_nSocket = -1;
    int m_nOption = 0;
    timeval m_tvOption{};  // the option as it was
    bool m_bLimited = true;
    bool m_bShortened = false;
    Clock::time_point m_end;
};
