// One exchange against real loopback servers, for every way it can end.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "net/SocketProcess.h"
#include "tests/net/LoopbackServer.h"
#include "tests/net/SignalStorm.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace std::chrono_literals;

// Placed directly behind the reply buffer, so a write past its end shows up as a changed byte.
const std::string kGuard(64, 'G');

// MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising SIGPIPE,
// which would end the whole test process.
void SendText(int nSocket, const std::string& strText) {
    send(nSocket, strText.data(), strText.size(), MSG_NOSIGNAL);
}

// PointAt sets the target; Exchange then runs one SendAndRecv on a new CSocketProcess and leaves
// reply, error text and duration in the members for the test to check. A further Exchange
// overwrites all three.
class SocketProcessTest : public ::testing::Test {
protected:
    void PointAt(uint16_t nPort) {
        m_strServerIP = "127.0.0.1";
        m_nServerPort = nPort;
    }
    // Runs one exchange; the reply buffer is as big as the callers' unless given, and guard
    // bytes follow it.
    bool Exchange(const char* pszRequest, size_t nBuffer = 8192) {
        // The fill lets a test tell an untouched buffer from a written one: where a failed
        // exchange must hand nothing over, m_vtReply[0] has to be 'Z' still.
        m_vtReply.assign(nBuffer, 'Z');
        m_vtReply.insert(m_vtReply.end(), kGuard.begin(), kGuard.end());
        CSocketProcess process(m_strServerIP.c_str(), m_nServerPort);
        const auto start = std::chrono::steady_clock::now();
        const bool bOk = process.SendAndRecv(m_vtReply.data(), pszRequest, nBuffer);
        m_elapsed = std::chrono::steady_clock::now() - start;
        // Copied out because process, which holds the text, is destroyed when this call returns.
        m_strError = process.m_szError;
        return bOk;
    }
    // Reads up to the first zero byte, so call it only after an exchange that succeeded; an
    // untouched buffer holds 'Z' and guard bytes without a terminator.
    std::string Reply() const { return m_vtReply.data(); }

    LogCapture m_log;
    std::string m_strServerIP;
    int32_t m_nServerPort = 0;
    std::vector<char> m_vtReply;
    std::string m_strError;
    std::chrono::steady_clock::duration m_elapsed{};
};

TEST_F(SocketProcessTest, ReplyThenCloseIsTheReply) {
    CLoopbackServer server([](CLoopbackServer& self, int nSocket) {
        // Recorded before the reply is sent, so Received() is already complete when a successful
        // Exchange returns.
        self.Record(CLoopbackServer::ReadRequest(nSocket));
        SendText(nSocket, "0000&x");
    });
    PointAt(server.Port());
    ASSERT_TRUE(Exchange("0299&0000&u&")) << m_strError;
    EXPECT_EQ(Reply(), "0000&x");
    EXPECT_EQ(server.Received(), "0299&0000&u&");  // no terminator, nothing else
    EXPECT_EQ(m_strError, "");
    // 12 is the length of the request 0299&0000&u& and 6 that of the reply 0000&x, both without a
    // terminator.
    EXPECT_TRUE(m_log.Contains("CSocketProcess::SendAndRecv Send len(12)"));
    EXPECT_TRUE(m_log.Contains("CSocketProcess::SendAndRecv Recv len(6) pending(0)"));
}

TEST_F(SocketProcessTest, ReplyKeptOpenReturnsAfterTheReceiveTimeout) {
    CLoopbackServer server([](CLoopbackServer& self, int nSocket) {
        CLoopbackServer::ReadRequest(nSocket);
        SendText(nSocket, "0000&held");
        // With the connection held open the client never sees an end of stream, so only its
        // receive time-out ends the wait, and the bytes that came before it count as the reply.
        self.HoldOpen(nSocket);
    });
    PointAt(server.Port());
    ASSERT_TRUE(Exchange("0001&0000&1.0.0.1")) << m_strError;
    EXPECT_EQ(Reply(), "0000&held");
    EXPECT_GE(m_elapsed, 4s);   // the 5 s receive time-out, not an early return
    EXPECT_LT(m_elapsed, 30s);  // guards against a hang
}

// The server closes the socket as soon as the behaviour returns. The client therefore meets an
// orderly end with no bytes, which sets no system error, hence code 0.
TEST_F(SocketProcessTest, CloseWithoutWritingIsRecvErrorZero) {
    CLoopbackServer server(
        [](CLoopbackServer&, int nSocket) { CLoopbackServer::ReadRequest(nSocket); });
    PointAt(server.Port());
    EXPECT_FALSE(Exchange("0001&0000&1.0.0.1"));
    EXPECT_EQ(m_strError, "NetWork Recv Error code(0)");
}

TEST_F(SocketProcessTest, AResetAfterPartOfTheReplyIsARecvError) {
    CLoopbackServer server([](CLoopbackServer&, int nSocket) {
        CLoopbackServer::ReadRequest(nSocket);
        SendText(nSocket, "0000&ok&1&1250");
        std::this_thread::sleep_for(200ms);  // the client holds the first bytes by now
        const linger reset{1, 0};            // the close sends a reset instead of a FIN
        setsockopt(nSocket, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    });
    PointAt(server.Port());
    EXPECT_FALSE(Exchange("0202&0000&u&t&"));
    // 104 is ECONNRESET on Linux. Unlike a time-out or an orderly close, a reset fails the
    // exchange even though bytes have arrived.
    EXPECT_EQ(m_strError, "NetWork Recv Error code(104)");
    EXPECT_EQ(m_vtReply[0], 'Z');  // nothing of the cut reply reaches the caller
}

TEST_F(SocketProcessTest, AReplyThatDoesNotFitOrLeavesBytesUnreadIsALengthError) {
    // The limit in the error text is nBuffer - 1, as one byte is kept for the terminator: 8191 + 1
    // fills 8192 exactly, while a reply of 8192 is one too long. In the last row the buffer is big
    // enough, but 20000 - 16384 leaves 3616 bytes unread.
    const struct {
        size_t nReply;
        size_t nBuffer;
        const char* pszError;  // empty: the reply is taken
    } cases[] = {
        {8191, 8192, ""},  // fills the buffer to its terminator
        {8192, 8192, "Reply Length Error (over 8191 bytes)"},
        {16384, 8192, "Reply Length Error (over 8191 bytes)"},
        {1 << 20, 8192, "Reply Length Error (over 8191 bytes)"},
        // One receive reads 16 384 bytes; the rest would be lost.
        {20000, 40000, "Reply Length Error (3616 bytes unread)"},
    };
    for (const auto& c : cases) {
        std::string strBig;
        // Cycling through 26 letters lets the comparison notice shifted or missing bytes, not just
        // a wrong length.
        for (int i = 0; strBig.size() < c.nReply; ++i) strBig += static_cast<char>('a' + i % 26);
        CLoopbackServer server([&](CLoopbackServer&, int nSocket) {
            CLoopbackServer::ReadRequest(nSocket);
            SendText(nSocket, strBig);
            std::this_thread::sleep_for(200ms);  // the rest is waiting when the client looks
        });
        PointAt(server.Port());
        // One capture serves all rows, so clearing it keeps the log check to the row's own
        // exchange.
        m_log.Clear();
        const bool bOk = Exchange("0205&0000&u&t&", c.nBuffer);
        EXPECT_EQ(m_strError, c.pszError) << c.nReply;
        // Checked before the outcomes part, since an oversized reply must not spill over the
        // buffer's end even when it is refused.
        EXPECT_EQ(std::string(m_vtReply.begin() + c.nBuffer, m_vtReply.end()), kGuard);
        if (*c.pszError == '\0') {
            ASSERT_TRUE(bOk);
            EXPECT_EQ(Reply(), strBig);
            EXPECT_TRUE(m_log.Contains("CSocketProcess::SendAndRecv Recv len(8191) pending(0)"));
        } else {
            EXPECT_FALSE(bOk);
            EXPECT_EQ(m_vtReply[0], 'Z') << "no shortened reply is handed over";
        }
    }
}

TEST_F(SocketProcessTest, SignalsDuringASlowReplyDoNotEndTheExchange) {
    const std::string strReply = "0000&ok&1&1250000&0212345678&3&120&5&30&60";
    CLoopbackServer server([&](CLoopbackServer&, int nSocket) {
        CLoopbackServer::ReadRequest(nSocket);
        // This pause and the 42 bytes sent 10 ms apart keep the client waiting for more than 700
        // ms. At about one signal per millisecond, that leaves ample room above the 50 expected
        // below.
        std::this_thread::sleep_for(300ms);
        for (char c : strReply) {
            send(nSocket, &c, 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(10ms);
        }
    });
    PointAt(server.Port());
    const int nHandledBefore = CSignalStorm::Handled();
    bool bOk = false;
    {
        // The storm signals the thread that constructs it, so it must be created on the thread
        // that calls Exchange. The inner scope stops and joins it before the results are checked.
        const CSignalStorm storm;
        bOk = Exchange("0202&0000&u&t&");
    }
    ASSERT_TRUE(bOk) << m_strError;
    EXPECT_EQ(Reply(), strReply);
    EXPECT_GT(CSignalStorm::Handled() - nHandledBefore, 50);
}

TEST_F(SocketProcessTest, AClosedPortIsRefused) {
    // A bound socket that does not listen holds the port and answers with a reset.
    sockaddr_in addr;
    const int nHolder = BoundLoopbackSocket(SOCK_STREAM, addr);
    PointAt(ntohs(addr.sin_port));
    EXPECT_FALSE(Exchange("0001&0000&1.0.0.1"));
    close(nHolder);
    // Refused while in progress or at once: both are code 111.
    EXPECT_TRUE(m_strError == "NetWork Connect Error code(111) msg(fcntl error)" ||
                m_strError ==
                    "NetWork Connect Error code(111) msg(errno != EINPROGRESS errno(111))")
        << m_strError;
}

TEST_F(SocketProcessTest, AnAddressThatNeverAnswersRunsOutTheConnectWait) {
    const CUnansweredAddress unanswered;
    PointAt(unanswered.Port());
    EXPECT_FALSE(Exchange("0001&0000&1.0.0.1"));
    // 110 is ETIMEDOUT on Linux. The lower time bound shows that the connect wait really ran, and
    // the upper one catches a hang.
    EXPECT_EQ(m_strError, "NetWork Connect Error code(110) msg(select error n==0)");
    EXPECT_GE(m_elapsed, 4s);
    EXPECT_LT(m_elapsed, 30s);
}

TEST_F(SocketProcessTest, AnAddressThatIsNoDottedIPv4IsACreateError) {
    // A server does listen on this port, so a name lookup of localhost would let the connect
    // succeed. The error therefore shows that the address text itself is refused.
    CLoopbackServer server([](CLoopbackServer&, int) {});
    PointAt(server.Port());
    m_strServerIP = "localhost";
    EXPECT_FALSE(Exchange("0001&0000&1.0.0.1"));
    EXPECT_EQ(m_strError, "NetWork Create Error");
}

TEST(SocketProcessUdp, SendsOneDatagram) {
    sockaddr_in addr;
    const int nReceiver = BoundLoopbackSocket(SOCK_DGRAM, addr);
    ASSERT_TRUE(CSocketProcess::SendUDPPacket("127.0.0.1", ntohs(addr.sin_port), "8001&0000&", 7));
    char buf[64] = {};
    pollfd pfd{nReceiver, POLLIN, 0};
    // Bounds the wait, as recv on this blocking socket would hang the test if no datagram came.
    ASSERT_EQ(poll(&pfd, 1, 5000), 1);
    // The ten characters of 8001&0000& travel without a terminator; the zeroed buffer and the byte
    // held back supply it for the comparison.
    EXPECT_EQ(recv(nReceiver, buf, sizeof(buf) - 1, 0), 10);
    EXPECT_STREQ(buf, "8001&0000&");
    close(nReceiver);
    EXPECT_FALSE(CSocketProcess::SendUDPPacket("not-an-address", 9, "x", 0));
}

}  // namespace
