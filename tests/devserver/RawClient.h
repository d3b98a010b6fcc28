#pragma once
// A minimal loopback client for tests: connect, send, read until the server closes (or a
// receive time-out passes).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

struct CRawExchange {
    bool bConnected = false;
    bool bClosedByServer = false;  // false: the receive time-out ended the read
    std::string strReply;
};

inline CRawExchange RawExchange(uint16_t nPort, const std::string& strRequest,
                                int nRecvTimeoutMs = 5000) {
    CRawExchange result;
    const int nSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (nSocket < 0) return result;
    timeval tv{nRecvTimeoutMs / 1000, (nRecvTimeoutMs % 1000) * 1000};
    setsockopt(nSocket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(nPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        result.bConnected = true;
        send(nSocket, strRequest.data(), strRequest.size(), MSG_NOSIGNAL);
        char buf[4096];
        for (;;) {
            const ssize_t n = recv(nSocket, buf, sizeof(buf), 0);
            if (n == 0) result.bClosedByServer = true;
            if (n <= 0) break;
            result.strReply.append(buf, static_cast<size_t>(n));
        }
    }
    close(nSocket);
    return result;
}
