#include "net/MySocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "net/SocketDeadline.h"

CMySocket::CMySocket() : m_nSocket(-1), m_nErrorCode(0), m_nRecvLen(0), m_addrServer{} {
    std::memset(m_szErrorMsg, 0, sizeof(m_szErrorMsg));
}

CMySocket::~CMySocket() {
    if (m_nSocket != -1) CloseSocket();
}

bool CMySocket::Create(const char* pszIP, uint16_t nPort) {
    if (m_nSocket != -1) CloseSocket();
    std::memset(&m_addrServer, 0, sizeof(m_addrServer));
    m_addrServer.sin_family = AF_INET;
    m_addrServer.sin_port = htons(nPort);
    // A text that is no dotted IPv4 address would otherwise become 255.255.255.255.
    if (pszIP == nullptr || inet_pton(AF_INET, pszIP, &m_addrServer.sin_addr) != 1) {
        m_nErrorCode = EINVAL;
        return false;
    }
    m_nSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_nSocket == -1) {
        m_nErrorCode = errno;
        return false;
    }
    return true;
}

bool CMySocket::SetTimeout(int nOption, int32_t nMilliSec) {
    timeval tv{};
    tv.tv_sec = nMilliSec / 1000;
    tv.tv_usec = (nMilliSec % 1000) * 1000;
    if (setsockopt(m_nSocket, SOL_SOCKET, nOption, &tv, sizeof(tv)) != 0) {
        m_nErrorCode = errno;
        return false;
    }
    return true;
}

bool CMySocket::SetSendTimeout(int32_t nMilliSec) {
    return SetTimeout(SO_SNDTIMEO, nMilliSec);
}

bool CMySocket::SetRecvTimeout(int32_t nMilliSec) {
    return SetTimeout(SO_RCVTIMEO, nMilliSec);
}

bool CMySocket::Connect() {
    if (connect(m_nSocket, reinterpret_cast<const sockaddr*>(&m_addrServer),
                sizeof(m_addrServer)) != 0) {
        m_nErrorCode = errno;
        return false;
    }
    return true;
}

bool CMySocket::FailConnect(int nErrorCode, const char* pszFormat, int nArg) {
    m_nErrorCode = nErrorCode;
    std::snprintf(m_szErrorMsg, sizeof(m_szErrorMsg), pszFormat, nArg);
    return false;
}

bool CMySocket::ConnectNonBlock(int32_t nWaitSec) {
    const int nFlags = fcntl(m_nSocket, F_GETFL, 0);
    if (nFlags == -1) return FailConnect(errno, "fcntl error errno(%d)", errno);
    if (fcntl(m_nSocket, F_SETFL, nFlags | O_NONBLOCK) == -1)
        return FailConnect(errno, "fcntl error errno(%d)", errno);

    int nPending = 0;
    if (connect(m_nSocket, reinterpret_cast<const sockaddr*>(&m_addrServer),
                sizeof(m_addrServer)) != 0) {
        if (errno != EINPROGRESS)
            return FailConnect(errno, "errno != EINPROGRESS errno(%d)", errno);

        // poll rather than select: select cannot watch a descriptor at or above
        // FD_SETSIZE. The ready test matches select's read and write sets. A signal ends
        // poll early; the wait goes on for what is left of it.
        pollfd pfd{m_nSocket, POLLIN | POLLOUT, 0};
        const CSocketDeadline deadline{std::chrono::seconds(nWaitSec)};
        int n;
        while ((n = poll(&pfd, 1, deadline.LeftMilliSec())) < 0 && errno == EINTR) {
        }
        if (n == 0) return FailConnect(ETIMEDOUT, "select error n==0", 0);
        if (n < 0 || (pfd.revents & (POLLIN | POLLOUT | POLLERR | POLLHUP)) == 0)
            return FailConnect(errno, "FD_ISSET error", 0);
        socklen_t nLen = sizeof(nPending);
        if (getsockopt(m_nSocket, SOL_SOCKET, SO_ERROR, &nPending, &nLen) != 0) {
            m_nErrorCode = errno;
            return false;
        }
    }
    fcntl(m_nSocket, F_SETFL, nFlags);
    if (nPending == 0) return true;
    errno = nPending;
    return FailConnect(nPending, "fcntl error", 0);
}

bool CMySocket::Send(const char* pData, int32_t nLen) {
    return Send(m_nSocket, pData, nLen);
}

bool CMySocket::Send(int nSocket, const char* pData, int32_t nLen) {
    // MSG_NOSIGNAL: a peer that has gone away must fail the send, not kill the process.
    // A short count (a signal or the time-out after part of the data) or a signal before any
    // byte leaves the rest to send within what is left of the send time-out.
    CSocketDeadline deadline(nSocket, SO_SNDTIMEO);
    int32_t nSent = 0;
    do {
        const ssize_t n =
            send(nSocket, pData + nSent, static_cast<size_t>(nLen - nSent), MSG_NOSIGNAL);
        if (n >= 0) {
            nSent += static_cast<int32_t>(n);
        } else if (errno != EINTR) {
            m_nErrorCode = errno;
            return false;
        }
        if (nSent < nLen && !deadline.Renew()) {
            m_nErrorCode = EAGAIN;
            return false;
        }
    } while (nSent < nLen);
    return true;
}

bool CMySocket::Recv(char* pBuf, int32_t nSize) {
    return Recv(m_nSocket, pBuf, nSize);
}

bool CMySocket::Recv(int nSocket, char* pBuf, int32_t nSize) {
    // The receive waits for the full size, but a signal cuts it short, with or without bytes,
    // and so does a reset after some bytes. It goes on within what is left of the receive
    // time-out until one of the ends of a reply: the full size, the server's close, the
    // time-out with some bytes received.
    CSocketDeadline deadline(nSocket, SO_RCVTIMEO);
    int32_t nTotal = 0;
    int nError = 0;
    for (;;) {
        const ssize_t n =
            recv(nSocket, pBuf + nTotal, static_cast<size_t>(nSize - nTotal), MSG_WAITALL);
        if (n > 0) {
            nTotal += static_cast<int32_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            nError = errno;
            break;
        }
        if (nTotal == nSize) break;
        if (!deadline.Renew()) {
            nError = EAGAIN;
            break;
        }
    }
    // Only the time-out ends a reply that has begun; any other error fails it, bytes or not.
    if (nTotal > 0 && (nError == EAGAIN || nError == EWOULDBLOCK)) nError = 0;
    m_nRecvLen = nError != 0 ? -1 : nTotal;
    if (m_nRecvLen > 0) return true;
    m_nErrorCode = nError;
    return false;
}

int CMySocket::GetPendingDataCount() {
    int nCount = 0;
    if (ioctl(m_nSocket, FIONREAD, &nCount) != 0) {
        m_nErrorCode = errno;
        return -1;
    }
    return nCount;
}

void CMySocket::CloseSocket() {
    if (m_nSocket != -1) close(m_nSocket);
    m_nSocket = -1;
}

std::string CMySocket::GetHostByName(const char* pszHost) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* pResult = nullptr;
    if (pszHost == nullptr || getaddrinfo(pszHost, nullptr, &hints, &pResult) != 0) return {};
    char szAddr[INET_ADDRSTRLEN] = {};
    const auto* pAddr = reinterpret_cast<const sockaddr_in*>(pResult->ai_addr);
    inet_ntop(AF_INET, &pAddr->sin_addr, szAddr, sizeof(szAddr));
    freeaddrinfo(pResult);
    return szAddr;
}
