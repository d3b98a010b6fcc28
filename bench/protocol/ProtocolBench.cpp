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

// Times two clients in wall-clock terms against one loopback server that runs on its own thread in
// this process. The server gives every request the same fixed reply and then closes the
// connection, and that close tells the raw client the reply is complete. Both benchmarks take the
// server's address from one shared instance, so the difference between them is the client's work.
constexpr char kReply[] = "0000&ok&1&1250000&0212345678&3&48210&5&30&60";

// Accepts one connection at a time: reads the request, answers, closes.
class BenchServer {
public:
    BenchServer() {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        m_addr.sin_family = AF_INET;
        m_addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr*>(&m_addr), sizeof(m_addr));
        listen(m_listen, 128);
        socklen_t len = sizeof(m_addr);
        // The port was left at zero, so the kernel picked a free one at bind; this reads it back
        // for Address() to hand out.
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&m_addr), &len);
        m_thread = std::thread([this] { Run(); });
    }
    ~BenchServer() {
        // The order matters: Run() must have returned before its listening descriptor is closed.
        // The join can take about 50 ms, one poll time-out.
        m_stop = true;
        m_thread.join();
        close(m_listen);
    }
    const sockaddr_in& Address() const { return m_addr; }

private:
    void Run() {
        char buf[2048];
        pollfd pfd{m_listen, POLLIN, 0};
        while (!m_stop) {
            // The time-out lets the loop look at m_stop again even when no client comes.
            if (poll(&pfd, 1, 50) <= 0) continue;
            const int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            if (recv(fd, buf, sizeof(buf), 0) > 0)
                send(fd, kReply, sizeof(kReply) - 1, MSG_NOSIGNAL);
            close(fd);
        }
    }

    int m_listen = -1;
    sockaddr_in m_addr{};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

BenchServer& Server() {
    // Built on the first call and shared from then on, with the thread joined at program exit.
    static BenchServer server;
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
    // Fetched before the loop, so starting the server is never timed.
    const sockaddr_in addr = Server().Address();
    char buf[16384];
    for (auto _ : state) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0)
            state.SkipWithError("connect");
        send(fd, kRequest, sizeof(kRequest) - 1, MSG_NOSIGNAL);
        size_t total = 0;
        // Each chunk lands after the previous one; the loop ends on close, on an error or once the
        // buffer is full.
        for (ssize_t n; (n = recv(fd, buf + total, sizeof(buf) - total, 0)) > 0;)
            total += static_cast<size_t>(n);
        close(fd);
        benchmark::DoNotOptimize(total);
    }
}

BENCHMARK(BM_QueryState)->UseRealTime()->MinTime(0.5)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_RawClient)->UseRealTime()->MinTime(0.5)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace
