#include "net/SocketDeadline.h"

#include <sys/socket.h>

#include <algorithm>
#include <limits>

using std::chrono::microseconds;

CSocketDeadline::CSocketDeadline(microseconds wait) : m_end(Clock::now() + wait) {}

CSocketDeadline::CSocketDeadline(int nSocket, int nOption)
    : m_nSocket(nSocket), m_nOption(nOption) {
    socklen_t nLen = sizeof(m_tvOption);
    if (getsockopt(nSocket, SOL_SOCKET, nOption, &m_tvOption, &nLen) != 0) m_tvOption = {};
    const microseconds wait =
        std::chrono::seconds(m_tvOption.tv_sec) + microseconds(m_tvOption.tv_usec);
    m_bLimited = wait.count() > 0;
    m_end = Clock::now() + wait;
}

CSocketDeadline::~CSocketDeadline() {
    if (m_bShortened) setsockopt(m_nSocket, SOL_SOCKET, m_nOption, &m_tvOption, sizeof(m_tvOption));
}

microseconds CSocketDeadline::Left() const {
    return std::max(microseconds(0), std::chrono::ceil<microseconds>(m_end - Clock::now()));
}

int CSocketDeadline::LeftMilliSec() const {
    const auto nLeft = std::chrono::ceil<std::chrono::milliseconds>(Left()).count();
    return static_cast<int>(std::min<decltype(nLeft)>(nLeft, std::numeric_limits<int>::max()));
}

bool CSocketDeadline::Renew() {
    if (!m_bLimited) return true;
    const microseconds left = Left();
    if (left.count() == 0) return false;
    if (m_nSocket != -1) {
        timeval tv{};
        tv.tv_sec = static_cast<time_t>(left.count() / 1000000);
        tv.tv_usec = static_cast<suseconds_t>(left.count() % 1000000);
        setsockopt(m_nSocket, SOL_SOCKET, m_nOption, &tv, sizeof(tv));
        m_bShortened = true;
    }
    return true;
}
