// A worker that finishes while the process runs its exit handlers, as after a quit whose
// bounded wait a dead server outlasted. Its own executable: it registers an exit handler
// that runs after every static destructor of the program.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "protocol/ServerEnv.h"
#include "work/Launchers.h"
#include "work/SharedState.h"
#include "work/WorkersInFlight.h"

namespace {

// The connection the dead server holds; plain data, so it outlives the destructors.
int g_nHeldConnection = -1;

// Runs after the static destructors: lets the worker's exchange end, then waits for the
// worker to finish, so whatever it touches is touched after the destructors have run.
void ReleaseTheWorkerLast() {
    if (g_nHeldConnection < 0) return;
    ::close(g_nHeldConnection);
    if (!WaitForIdleWorkers(std::chrono::seconds(30))) std::_Exit(3);
}

// Registered before any static object is constructed, so it runs after all are destroyed.
__attribute__((constructor(101))) void RegisterLateExitHandler() {
    std::atexit(ReleaseTheWorkerLast);
}

// A listening loopback socket; its port in nPort.
int Listen(int& nPort) {
    const int nSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLength = sizeof(addr);
    if (nSocket < 0 || ::bind(nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(nSocket, 1) != 0 ||
        ::getsockname(nSocket, reinterpret_cast<sockaddr*>(&addr), &nLength) != 0)
        return -1;
    nPort = ntohs(addr.sin_port);
    return nSocket;
}

TEST(ProcessExitTest, AWorkerFinishingDuringTheExitHandlersTouchesNoFreedState) {
    EXPECT_EXIT(
        {
            int nPort = 0;
            const int nListener = Listen(nPort);
            if (nListener < 0) std::_Exit(4);
            std::snprintf(g_pSrvEnv->m_szServerIP, sizeof(g_pSrvEnv->m_szServerIP), "127.0.0.1");
            g_pSrvEnv->m_nServerPort = nPort;
            {
                std::lock_guard lock(g_mutexApp);
                g_strUserID = "op1";
                // Big enough a capture that the slot keeps it on the heap.
                g_pCallFunc = [strScreen = std::string(64, 's')] { (void)strScreen; };
            }
            SetChangeReqConf("20240102-0001");
            g_nHeldConnection = ::accept(nListener, nullptr, nullptr);
            if (g_nHeldConnection < 0) std::_Exit(5);
            // The host's bounded wait is over: the process ends with the worker in its exchange.
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
