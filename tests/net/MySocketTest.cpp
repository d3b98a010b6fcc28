// The socket wrapper's own contract: real time-out options, flags restored after the
// bounded connect, and system error numbers on failure.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "net/MySocket.h"
#include "tests/net/LoopbackServer.h"
#include "tests/net/SignalStorm.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(MySocket, TimeoutsAreRealSocketOptions) {
    CMySocket sock;
    ASSERT_TRUE(sock.Create("127.0.0.1", 9));
    // Read back through the options whose time_t is a long: a 32-bit target with a 64-bit
    // time_t sets the newer ones, and qemu-user reads those back as 4 bytes only.
    const struct {
        int nOption;
        int32_t nMilliSec;
        long nSec;
        long nMicro;
    } cases[] = {{SO_SNDTIMEO_OLD, 5000, 5, 0},
                 {SO_RCVTIMEO_OLD, 5000, 5, 0},
                 {SO_RCVTIMEO_OLD, 1500, 1, 500000}};
    for (const auto& c : cases) {
        ASSERT_TRUE(c.nOption == SO_SNDTIMEO_OLD ? sock.SetSendTimeout(c.nMilliSec)
                                                 : sock.SetRecvTimeout(c.nMilliSec));
        struct {
            long tv_sec;
            long tv_usec;
        } tv{};
        socklen_t nLen = sizeof(tv);
        ASSERT_EQ(getsockopt(sock.m_nSocket, SOL_SOCKET, c.nOption, &tv, &nLen), 0);
        EXPECT_EQ(tv.tv_sec, c.nSec);
        EXPECT_EQ(tv.tv_usec, c.nMicro);
    }
}

TEST(MySocket, ConnectNonBlockRestoresBlockingModeAndReadsPendingData) {
    CLoopbackServer server([](CLoopbackServer& self, int nSocket) {
        send(nSocket, "abc", 3, 0);
        self.HoldOpen(nSocket);
    });
    CMySocket sock;
    ASSERT_TRUE(sock.Create("127.0.0.1", server.Port()));
    ASSERT_TRUE(sock.ConnectNonBlock(5)) << sock.m_szErrorMsg;
    EXPECT_EQ(fcntl(sock.m_nSocket, F_GETFL, 0) & O_NONBLOCK, 0);
    char buf[4] = {};
    ASSERT_TRUE(sock.Recv(buf, 3));
    EXPECT_EQ(sock.m_nRecvLen, 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(sock.GetPendingDataCount(), 0);
    sock.CloseSocket();
    EXPECT_EQ(sock.m_nSocket, -1);
}

TEST(MySocket, BlockingConnectToAClosedPortKeepsTheErrorNumber) {
    sockaddr_in addr;
    const int nHolder = BoundLoopbackSocket(SOCK_STREAM, addr);
    CMySocket sock;
    ASSERT_TRUE(sock.Create("127.0.0.1", ntohs(addr.sin_port)));
    EXPECT_FALSE(sock.Connect());
    EXPECT_EQ(sock.m_nErrorCode, ECONNREFUSED);
    close(nHolder);
}

TEST(MySocket, RecvAndSendOnAClosedDescriptorFailWithTheSystemError) {
    CMySocket sock;
    const int nClosed = socket(AF_INET, SOCK_STREAM, 0);
    close(nClosed);
    char buf[8];
    EXPECT_FALSE(sock.Recv(nClosed, buf, sizeof(buf)));
    EXPECT_EQ(sock.m_nRecvLen, -1);
    EXPECT_EQ(sock.m_nErrorCode, EBADF);
    sock.m_nErrorCode = 0;
    EXPECT_FALSE(sock.Send(nClosed, "x", 1));
    EXPECT_EQ(sock.m_nErrorCode, EBADF);
    EXPECT_EQ(sock.GetPendingDataCount(), -1);  // no socket open
}

TEST(MySocket, SendingToAResetPeerFailsWithoutKillingTheProcess) {
    CLoopbackServer server([](CLoopbackServer&, int nSocket) {
        // Reset only once the client has spoken, so the reset cannot overtake its connect.
        char c;
        recv(nSocket, &c, 1, 0);
        const linger reset{1, 0};  // close with a reset instead of a FIN
        setsockopt(nSocket, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    });
    CMySocket sock;
    ASSERT_TRUE(sock.Create("127.0.0.1", server.Port()));
    ASSERT_TRUE(sock.ConnectNonBlock(5));
    ASSERT_TRUE(sock.Send("x", 1));
    char buf[8];
    EXPECT_FALSE(sock.Recv(buf, sizeof(buf)));  // waits for the reset
    EXPECT_EQ(sock.m_nErrorCode, ECONNRESET);
    EXPECT_FALSE(sock.Send("more", 4));
    EXPECT_TRUE(sock.m_nErrorCode == EPIPE || sock.m_nErrorCode == ECONNRESET) << sock.m_nErrorCode;
}

TEST(MySocket, CreateRefusesTextsThatAreNoDottedIPv4) {
    for (const char* pszBad : {"", "localhost", "256.1.1.1", "1.2.3", "127.0.0.1 "}) {
        CMySocket sock;
        EXPECT_FALSE(sock.Create(pszBad, 7106)) << pszBad;
        EXPECT_EQ(sock.m_nSocket, -1);
        EXPECT_EQ(sock.m_nErrorCode, EINVAL);
    }
}

TEST(MySocket, GetHostByNameGivesDottedText) {
    EXPECT_EQ(CMySocket::GetHostByName("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(CMySocket::GetHostByName("localhost"), "127.0.0.1");
    EXPECT_EQ(CMySocket::GetHostByName(""), "");
}

// Signals while a call waits: the call goes on, and its time limit keeps its length overall.
// The upper bounds catch a wait that starts over at every signal.
class MySocketUnderSignals : public ::testing::Test {
protected:
    // Runs call while the test's thread is being signalled.
    template <typename Call>
    auto Signalled(Call call) {
        const int nBefore = CSignalStorm::Handled();
        const auto start = Clock::now();
        const CSignalStorm storm;
        const auto result = call();
        m_elapsed = Clock::now() - start;
        m_nHandled = CSignalStorm::Handled() - nBefore;
        return result;
    }

    Clock::duration m_elapsed{};
    int m_nHandled = 0;
};

TEST_F(MySocketUnderSignals, ConnectWaitRunsItsWholeLength) {
    const CUnansweredAddress unanswered;
    CMySocket sock;
    ASSERT_TRUE(sock.Create("127.0.0.1", unanswered.Port()));
    EXPECT_FALSE(Signalled([&] { return sock.ConnectNonBlock(1); }));
    EXPECT_EQ(sock.m_nErrorCode, ETIMEDOUT);
    EXPECT_STREQ(sock.m_szErrorMsg, "select error n==0");
    EXPECT_GE(m_elapsed, 900ms);
    EXPECT_LT(m_elapsed, 4s);
    EXPECT_GT(m_nHandled, 50);
}

TEST_F(MySocketUnderSignals, RecvTimeoutRunsItsWholeLength) {
    const struct {
        const char* pszFirst;  // what the server sends before it holds the connection open
        bool bOk;
        int nErrorCode;
    } cases[] = {{"0000&held", true, 0}, {"", false, EAGAIN}};
    for (const auto& c : cases) {
        CLoopbackServer server([&](CLoopbackServer& self, int nSocket) {
            send(nSocket, c.pszFirst, std::strlen(c.pszFirst), MSG_NOSIGNAL);
            self.HoldOpen(nSocket);
        });
        CMySocket sock;
        ASSERT_TRUE(sock.Create("127.0.0.1", server.Port()));
        ASSERT_TRUE(sock.SetRecvTimeout(1000));
        ASSERT_TRUE(sock.ConnectNonBlock(5));
        char buf[64] = {};
        EXPECT_EQ(Signalled([&] { return sock.Recv(buf, sizeof(buf) - 1); }), c.bOk);
        EXPECT_STREQ(buf, c.pszFirst);
        if (!c.bOk) {
            EXPECT_EQ(sock.m_nErrorCode, c.nErrorCode);
        }
        EXPECT_GE(m_elapsed, 900ms) << c.pszFirst;
        EXPECT_LT(m_elapsed, 4s) << c.pszFirst;
        EXPECT_GT(m_nHandled, 50);
        // The retries shortened the option; the next receive has the whole time-out again.
        timeval tv{};
        socklen_t nLen = sizeof(tv);
        ASSERT_EQ(getsockopt(sock.m_nSocket, SOL_SOCKET, SO_RCVTIMEO, &tv, &nLen), 0);
        EXPECT_EQ(tv.tv_sec, 1);
        EXPECT_EQ(tv.tv_usec, 0);
        sock.CloseSocket();
    }
}

// More than the loopback buffers hold, so the send has to wait for the reader.
const std::string kBulk(32 << 20, 'b');

TEST_F(MySocketUnderSignals, SendToASlowReaderSendsEverything) {
    std::atomic<size_t> nReceived{0};
    CLoopbackServer server([&](CLoopbackServer&, int nSocket) {
        std::this_thread::sleep_for(300ms);
        char buf[65536];
        ssize_t n;
        while ((n = recv(nSocket, buf, sizeof(buf), 0)) > 0) nReceived += static_cast<size_t>(n);
    });
    CMySocket sock;
    ASSERT_TRUE(sock.Create("127.0.0.1", server.Port()));
    ASSERT_TRUE(sock.SetSendTimeout(5000));
    ASSERT_TRUE(sock.ConnectNonBlock(5));
    EXPECT_TRUE(Signalled([&] {
        return sock.Send(kBulk.data(), static_cast<int32_t>(kBulk.size()));
    })) << sock.m_nErrorCode;
    sock.CloseSocket();
    EXPECT_GT(m_nHandled, 50);
    const auto end = Clock::now() + 10s;
    while (nReceived < kBulk.size() && Clock::now() < end) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(nReceived.load(), kBulk.size());
}

TEST_F(MySocketUnderSignals, SendThatCannotFinishFailsAtItsTimeout) {
    // The kernel accepts the connection into the queue; nobody ever reads from it.
    sockaddr_in addr;
    const int nListen = BoundLoopbackSocket(SOCK_STREAM, addr);
    ASSERT_EQ(listen(nListen, 1), 0);
    CMySocket sock;
    ASSERT_TRUE(sock.Create("127.0.0.1", ntohs(addr.sin_port)));
    ASSERT_TRUE(sock.SetSendTimeout(1000));
    ASSERT_TRUE(sock.ConnectNonBlock(5));
    EXPECT_FALSE(
        Signalled([&] { return sock.Send(kBulk.data(), static_cast<int32_t>(kBulk.size())); }));
    EXPECT_EQ(sock.m_nErrorCode, EAGAIN);
    EXPECT_GE(m_elapsed, 900ms);
    EXPECT_LT(m_elapsed, 4s);
    EXPECT_GT(m_nHandled, 50);
    sock.CloseSocket();
    close(nListen);
}

}  // namespace
