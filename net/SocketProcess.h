#pragma once
// One request/reply exchange over a fresh TCP connection to the server it was made for (the
// operations give it the address and port of g_SrvEnv; net knows no server environment):
// connect within 5 s, send the request, read the reply until the server closes. Every
// failure, a reply that does not fit among them, ends the exchange with one error text in
// m_szError.
#include <cstddef>
#include <cstdint>
#include <string>

class CMySocket;

class CSocketProcess {
public:
    // Time limits of one exchange.
    static constexpr int32_t sm_nConnectWaitSec = 5;
    static constexpr int32_t sm_nTimeoutMilliSec = 5000;
    // One receive reads at most this many bytes.
    static constexpr int32_t sm_nRecvMax = 16384;

    // The server's dotted IPv4 address and its port.
    CSocketProcess(const char* pszServerIP, int32_t nServerPort);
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

    std::string m_strServerIP;
    int32_t m_nServerPort;
    CMySocket* m_pSocket;
    char m_szError[256];
};
