#pragma once
// Thin wrapper around one POSIX TCP socket: creation, time-outs, a connect with a bounded
// wait, sending, and one receive that waits for the whole size. Failures keep the system's
// error number in m_nErrorCode; the connect steps also leave a message in m_szErrorMsg.
#include <netinet/in.h>

#include <cstdint>
#include <string>

class CMySocket {
public:
    CMySocket();
    ~CMySocket();
    CMySocket(const CMySocket&) = delete;
    CMySocket& operator=(const CMySocket&) = delete;

    // Socket layer start-up; POSIX needs none.
    static void Init() {}

    // Fills m_addrServer from a dotted IPv4 text and opens a TCP socket.
    bool Create(const char* pszIP, uint16_t nPort);
    bool SetSendTimeout(int32_t nMilliSec);
    bool SetRecvTimeout(int32_t nMilliSec);
    bool Connect();
    bool ConnectNonBlock(int32_t nWaitSec);
    bool Send(const char* pData, int32_t nLen);
    bool Send(int nSocket, const char* pData, int32_t nLen);
    bool Recv(char* pBuf, int32_t nSize);
    bool Recv(int nSocket, char* pBuf, int32_t nSize);
    int GetPendingDataCount();
    void CloseSocket();

    // First IPv4 address of the host in dotted form; empty when it cannot be resolved.
    static std::string GetHostByName(const char* pszHost);

    int32_t m_nSocket;
    int32_t m_nErrorCode;
    int32_t m_nRecvLen;
    char m_szErrorMsg[256];
    sockaddr_in m_addrServer;

private:
    bool SetTimeout(int nOption, int32_t nMilliSec);
    bool FailConnect(int nErrorCode, const char* pszFormat, int nArg);
};
