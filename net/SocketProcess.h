#pragma once
// One request/reply exchange over a fresh TCP connection to the server of g_SrvEnv:
// connect within 5 s, send the request, read the reply until the server closes. Every
// failure, a reply that does not fit among them, ends the exchange with one error text in
// m_szError.
#include <cstddef>
#include <cstdint>

class CMySocket;

class CSocketProcess {
public:
    // Time limits of one exchange.
    static constexpr int32_t sm_nConnectWaitSec = 5;
    static constexpr int32_t sm_nTimeoutMilliSec = 5000;
    // One receive reads at most this many bytes.
    static constexpr int32_t sm_nRecvMax = 16384;

    CSocketProcess();
    ~CSocketProcess();
    CSocketProcess(const CSocketProcess&) = delete;
    CSocketProcess& operator=(const CSocketProcess&) = delete;

    // Sends pszSend and copies the reply text, terminated, into pszRecv. True when a whole
    // reply of at most nRecvSize - 1 bytes arrived; false with m_szError set, and pszRecv
    // untouched, otherwise.
    bool SendAndRecv(char* pszRecv, const char* pszSend, size_t nRecvSize);

    // One datagram to a dotted IPv4 address; nReserved has no effect.
    static bool SendUDPPacket(const char* pszIP, int32_t nPort, const char* pszText,
                              int32_t nReserved);

    CMySocket* m_pSocket;
    char m_szError[256];
};
