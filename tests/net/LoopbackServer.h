#pragma once
// A one-purpose TCP server on 127.0.0.1 for transport tests: every accepted connection
// is handed to the behaviour on the server's own thread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A socket of the given type bound to a free port on 127.0.0.1; addr receives the address.
inline int BoundLoopbackSocket(int nType, sockaddr_in& addr) {
    const int nSocket = socket(AF_INET, nType, 0);
    addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t nLen = sizeof(addr);
    getsockname(nSocket, reinterpret_cast<sockaddr*>(&addr), &nLen);
    return nSocket;
}

// A loopback port whose connection attempts go unanswered: a listener with a full accept
// queue drops further attempts, so a connect waits until its own limit.
class CUnansweredAddress {
public:
    CUnansweredAddress() {
        sockaddr_in addr;
        m_nListen = BoundLoopbackSocket(SOCK_STREAM, addr);
        listen(m_nListen, 0);
        m_nPort = ntohs(addr.sin_port);
        for (int i = 0; i < 8; ++i) {
            const int nFiller = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            m_vtFillers.push_back(nFiller);
            connect(nFiller, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
            pollfd pfd{nFiller, POLLOUT, 0};
            if (poll(&pfd, 1, 300) == 0) break;  // this one was dropped: the queue is full
        }
    }
    ~CUnansweredAddress() {
        for (int nFiller : m_vtFillers) close(nFiller);
        close(m_nListen);
    }
    CUnansweredAddress(const CUnansweredAddress&) = delete;
    CUnansweredAddress& operator=(const CUnansweredAddress&) = delete;
    uint16_t Port() const { return m_nPort; }

private:
    int m_nListen = -1;
    uint16_t m_nPort = 0;
    std::vector<int> m_vtFillers;
};

class CLoopbackServer {
public:
    using Behaviour = std::function<void(CLoopbackServer& server, int nSocket)>;

    explicit CLoopbackServer(Behaviour behaviour) : m_behaviour(std::move(behaviour)) {
        sockaddr_in addr;
        m_nListen = BoundLoopbackSocket(SOCK_STREAM | SOCK_CLOEXEC, addr);
        listen(m_nListen, 16);
        m_nPort = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~CLoopbackServer() {
        m_bStop = true;
        m_thread.join();
        close(m_nListen);
    }
    uint16_t Port() const { return m_nPort; }
    std::string Received() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_strReceived;
    }

    // Reads what the client sends within a short quiet period.
    static std::string ReadRequest(int nSocket) {
        std::string strData;
        char buf[2048];
        pollfd pfd{nSocket, POLLIN, 0};
        while (poll(&pfd, 1, strData.empty() ? 5000 : 50) > 0) {
            const ssize_t n = recv(nSocket, buf, sizeof(buf), 0);
            if (n <= 0) break;
            strData.append(buf, static_cast<size_t>(n));
        }
        return strData;
    }
    // Waits until the client closes or the server stops.
    void HoldOpen(int nSocket) {
        char buf[256];
        pollfd pfd{nSocket, POLLIN, 0};
        while (!m_bStop) {
            if (poll(&pfd, 1, 50) > 0 && recv(nSocket, buf, sizeof(buf), 0) <= 0) return;
        }
    }
    void Record(const std::string& strData) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strReceived += strData;
    }

private:
    void Run() {
        pollfd pfd{m_nListen, POLLIN, 0};
        while (!m_bStop) {
            if (poll(&pfd, 1, 50) <= 0) continue;
            const int nSocket = accept(m_nListen, nullptr, nullptr);
            if (nSocket < 0) continue;
            m_behaviour(*this, nSocket);
            close(nSocket);
        }
    }

    Behaviour m_behaviour;
    int m_nListen = -1;
    uint16_t m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    mutable std::mutex m_mutex;
    std::string m_strReceived;
    std::thread m_thread;
};
