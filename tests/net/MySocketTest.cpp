// The socket wrapper's own contract: real time-out options, flags restored after the
// bounded connect, and system error numbers on failure.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "net/MySocket.h"
#include "tests/net/LoopbackServer.h"

namespace {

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

}  // namespace
