// One full exchange (CAccountProcess::QueryState: build, connect with its bounded wait,
// send, receive, split, parse) against a minimal raw client (connect, send, read until
// close), both against the same in-process loopback server in one run. Compare the medians.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/log/PlatformLog.h"
#include "protocol/AccountProcess.h"
#include "protocol/ServerEnv.h"

namespace {

constexpr char kReply[] = "0000&ok&1&1250000&0212345678&3&48210&5&30&60";

// Accepts one connection at a time: reads the request, answers, closes.
class CBenchServer {
public:
    CBenchServer() {
        m_nListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int nOn = 1;
        setsockopt(m_nListen, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
        m_addr.sin_family = AF_INET;
        m_addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_nListen, reinterpret_cast<sockaddr*>(&m_addr), sizeof(m_addr));
        listen(m_nListen, 128);
        socklen_t nLen = sizeof(m_addr);
        getsockname(m_nListen, reinterpret_cast<sockaddr*>(&m_addr), &nLen);
        m_thread = std::thread([this] { Run(); });
    }
    ~CBenchServer() {
        m_bStop = true;
        m_thread.join();
        close(m_nListen);
    }
    const sockaddr_in& Address() const { return m_addr; }

private:
    void Run() {
        char buf[2048];
        pollfd pfd{m_nListen, POLLIN, 0};
        while (!m_bStop) {
            if (poll(&pfd, 1, 50) <= 0) continue;
            const int nSocket = accept(m_nListen, nullptr, nullptr);
            if (nSocket < 0) continue;
            if (recv(nSocket, buf, sizeof(buf), 0) > 0)
                send(nSocket, kReply, sizeof(kReply) - 1, MSG_NOSIGNAL);
            close(nSocket);
        }
    }

    int m_nListen = -1;
    sockaddr_in m_addr{};
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

CBenchServer& Server() {
    static CBenchServer server;
    return server;
}

void BM_QueryState(benchmark::State& state) {
    // The debug log would measure the terminal; a phone's log is a cheap ring buffer.
    SetPlatformLogSink([](std::string_view) {});
    std::snprintf(g_pSrvEnv->m_szServerIP, sizeof(g_pSrvEnv->m_szServerIP), "127.0.0.1");
    g_pSrvEnv->m_nServerPort = ntohs(Server().Address().sin_port);
    for (auto _ : state) {
        CAccountProcess account;
        if (!account.QueryState("demo", "TOKEN0123456789A") || account.m_strNowStatus != "1")
            state.SkipWithError(account.m_strErrorText.c_str());
        benchmark::DoNotOptimize(account.m_strThreadInterval);
    }
    SetPlatformLogSink({});
}

void BM_RawClient(benchmark::State& state) {
    const char kRequest[] = "0202&0000&demo&TOKEN0123456789A&";
    const sockaddr_in addr = Server().Address();
    char buf[16384];
    for (auto _ : state) {
        const int nSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(nSocket, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0)
            state.SkipWithError("connect");
        send(nSocket, kRequest, sizeof(kRequest) - 1, MSG_NOSIGNAL);
        size_t nTotal = 0;
        for (ssize_t n; (n = recv(nSocket, buf + nTotal, sizeof(buf) - nTotal, 0)) > 0;)
            nTotal += static_cast<size_t>(n);
        close(nSocket);
        benchmark::DoNotOptimize(nTotal);
    }
}

BENCHMARK(BM_QueryState)->UseRealTime()->MinTime(0.5)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_RawClient)->UseRealTime()->MinTime(0.5)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace
