// No copy of the login's password stays in a block of memory that is given back, on any
// thread: every block freed while the login runs (the launching thread's, the worker's,
// std::thread's start-up storage) is searched for the password's bytes as it goes. The
// server is a plain loopback peer that answers without decrypting, so the only copies in
// the process are the application's.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "protocol/ServerEnv.h"
#include "tests/support/FreedMemoryWatch.h"
#include "tests/work/WorkTestSupport.h"
#include "work/Launchers.h"
#include "work/WorkersInFlight.h"

namespace {

// A loopback peer that answers every request "wrong password" once the client has sent
// it, without reading its fields.
class WrongPasswordPeer {
public:
    WrongPasswordPeer() {
        m_nListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t nLength = sizeof address;
        if (bind(m_nListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_nListen, 4) != 0 ||
            getsockname(m_nListen, reinterpret_cast<sockaddr*>(&address), &nLength) != 0)
            return;
        m_nPort = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~WrongPasswordPeer() {
        m_bStop = true;
        if (m_thread.joinable()) m_thread.join();
        close(m_nListen);
    }
    int Port() const { return m_nPort; }

private:
    void Serve() {
        while (!m_bStop) {
            pollfd waiting{m_nListen, POLLIN, 0};
            if (poll(&waiting, 1, 50) <= 0) continue;
            const int nSocket = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (nSocket < 0) continue;
            // The request ends where the client stops sending.
            char buffer[2048];
            for (pollfd client{nSocket, POLLIN, 0}; poll(&client, 1, 100) > 0;)
                if (recv(nSocket, buffer, sizeof buffer, 0) <= 0) break;
            const char szReply[] = "0002&x";
            send(nSocket, szReply, sizeof szReply - 1, MSG_NOSIGNAL);
            close(nSocket);
        }
    }

    int m_nListen = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

TEST_F(WorkTest, NoFreedBlockHoldsTheLoginsPassword) {
    WrongPasswordPeer peer;
    ASSERT_NE(peer.Port(), 0);
    g_pSrvEnv->m_nServerPort = peer.Port();
    {
        std::lock_guard lock(g_mutexApp);
        g_strUserID = "user1";
    }
    // A short password lives inside std::string itself, a long one in a buffer of its own.
    for (const std::string& strPassword :
         {std::string("Zq7-secret-Xv"), std::string("Zq7-a-much-longer-secret-passphrase-41")}) {
        SCOPED_TRACE(strPassword.size());
        // Without its first byte, which a moved-from short std::string overwrites with its
        // terminator while keeping the rest.
        const FreedMemoryWatch watch(std::string_view(strPassword).substr(1),
                                     FreedMemoryWatch::Threads::kEvery);
        EXPECT_EQ(LaunchAndWait(g_pCallFunc, [&] { GetUserInfoThread(strPassword); }), 11);
        EXPECT_TRUE(WaitForIdleWorkers(std::chrono::seconds(5)));
        // The worker's thread gives back its start-up storage after its last counted step.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(watch.Hits(), 0) << "freed blocks that held the password";
    }
}

}  // namespace
