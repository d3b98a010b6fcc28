/*
 * Sends one request to a port on the local machine and collects the raw reply along with how the
 * exchange ended, so a test can look at bytes and connection handling directly.
 */
#pragma once
// A minimal loopback client for tests: connect, send, read until the server closes (or a
// receive time-out passes).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

struct RawExchangeResult {
    bool connected = false;
    bool closedByServer = false;  // false: the receive time-out ended the read
    std::string reply;
};

inline RawExchangeResult RawExchange(uint16_t port, const std::string& request,
                                     int recvTimeoutMs = 5000) {
    RawExchangeResult result;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return result;
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us.
    timeval tv{recvTimeoutMs / 1000, (recvTimeoutMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        result.connected = true;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the test process.
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buf[4096];
        for (;;) {
            const ssize_t n = recv(fd, buf, sizeof(buf), 0);
            // Zero means the server closed in order; a negative result leaves the flag false.
            if (n == 0) result.closedByServer = true;
            if (n <= 0) break;
            result.reply.append(buf, static_cast<size_t>(n));
        }
    }
    close(fd);
    return result;
}
