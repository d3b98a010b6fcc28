#include "net/SocketProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "net/MySocket.h"
#include "platform/log/PlatformLog.h"
#include "util/AppClock.h"

CSocketProcess::CSocketProcess(const char* pszServerIP, int32_t nServerPort)
    : m_strServerIP(pszServerIP), m_nServerPort(nServerPort), m_pSocket(new CMySocket) {
    std::memset(m_szError, 0, sizeof(m_szError));
}

CSocketProcess::~CSocketProcess() {
    delete m_pSocket;
}

bool CSocketProcess::SendAndRecv(char* pszRecv, const char* pszSend, size_t nRecvSize) {
    const size_t nSendLen = std::strlen(pszSend);
    PlatformLog("CSocketProcess::SendAndRecv Send len(%d)", static_cast<int>(nSendLen));
    // The application's clock keeps the wall clock's pace until the exchange is over.
    const CAppClock::CExchange exchange;

    if (!m_pSocket->Create(m_strServerIP.c_str(), static_cast<uint16_t>(m_nServerPort))) {
        std::snprintf(m_szError, sizeof(m_szError), "NetWork Create Error");
        return false;
    }
    m_pSocket->SetSendTimeout(sm_nTimeoutMilliSec);
    m_pSocket->SetRecvTimeout(sm_nTimeoutMilliSec);

    if (!m_pSocket->ConnectNonBlock(sm_nConnectWaitSec)) {
        std::snprintf(m_szError, sizeof(m_szError), "NetWork Connect Error code(%d) msg(%.200s)",
                      m_pSocket->m_nErrorCode, m_pSocket->m_szErrorMsg);
        return false;
    }
    if (!m_pSocket->Send(pszSend, static_cast<int32_t>(nSendLen))) {
        std::snprintf(m_szError, sizeof(m_szError), "NetWork Send Error code(%d)",
                      m_pSocket->m_nErrorCode);
        return false;
    }

    char szBuf[sm_nRecvMax + 1];
    std::memset(szBuf, 0, sizeof(szBuf));
    if (!m_pSocket->Recv(szBuf, sm_nRecvMax)) {
        std::snprintf(m_szError, sizeof(m_szError), "NetWork Recv Error code(%d)",
                      m_pSocket->m_nErrorCode);
        return false;
    }

    // A reply cut to fit would parse as a shorter one that looks whole, so a reply that does
    // not fit the caller's buffer, or that one receive could not hold, fails instead.
    const size_t nRoom = nRecvSize > 0 ? nRecvSize - 1 : 0;
    const size_t nRecvLen = static_cast<size_t>(m_pSocket->m_nRecvLen);
    if (nRecvLen > nRoom) {
        std::snprintf(m_szError, sizeof(m_szError), "Reply Length Error (over %zu bytes)", nRoom);
        return false;
    }
    const int nPending = m_pSocket->GetPendingDataCount();
    if (nPending > 0) {
        std::snprintf(m_szError, sizeof(m_szError), "Reply Length Error (%d bytes unread)",
                      nPending);
        return false;
    }

    const size_t nCopy = strnlen(szBuf, nRecvLen);
    std::memcpy(pszRecv, szBuf, nCopy);
    pszRecv[nCopy] = '\0';
    PlatformLog("CSocketProcess::SendAndRecv Recv len(%d) pending(%lu)", static_cast<int>(nCopy),
                static_cast<unsigned long>(nPending < 0 ? 0 : nPending));
    return true;
}

bool CSocketProcess::SendUDPPacket(const char* pszIP, int32_t nPort, const char* pszText,
                                   int32_t /*nReserved*/) {
    const int nSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (nSocket == -1) return false;
    sockaddr_in addrLocal{};
    addrLocal.sin_family = AF_INET;
    addrLocal.sin_addr.s_addr = htonl(INADDR_ANY);
    bind(nSocket, reinterpret_cast<const sockaddr*>(&addrLocal), sizeof(addrLocal));

    sockaddr_in addrTo{};
    addrTo.sin_family = AF_INET;
    addrTo.sin_port = htons(static_cast<uint16_t>(nPort));
    bool bSent = false;
    if (inet_pton(AF_INET, pszIP, &addrTo.sin_addr) == 1) {
        bSent = sendto(nSocket, pszText, std::strlen(pszText), 0,
                       reinterpret_cast<const sockaddr*>(&addrTo), sizeof(addrTo)) >= 0;
    }
    close(nSocket);
    return bSent;
}
