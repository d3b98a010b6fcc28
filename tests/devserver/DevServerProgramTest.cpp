// tolvex-devserver as a program: it reports its port, serves, and stops cleanly on a signal.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "devserver/PasswordHash.h"
#include "tests/devserver/ProgramRunner.h"
#include "tests/devserver/RawClient.h"
#include "tests/support/ProjectFiles.h"

namespace {

// Connections that send nothing; the server holds each until its first-byte time-out.
class CSilentClients {
public:
    CSilentClients(uint16_t nPort, int nCount) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(nPort);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < nCount; ++i) {
            const int nSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (nSocket < 0) break;
            // Non-blocking: once the backlog is full the connect stays pending, which is fine.
            connect(nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
            m_vtSockets.push_back(nSocket);
        }
    }
    ~CSilentClients() {
        for (int nSocket : m_vtSockets) close(nSocket);
    }
    CSilentClients(const CSilentClients&) = delete;
    CSilentClients& operator=(const CSilentClients&) = delete;

private:
    std::vector<int> m_vtSockets;
};

// Processor time (user and system) the process has used, in clock ticks.
long CpuTicks(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string strStat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::istringstream fields(strStat.substr(strStat.rfind(')') + 2));
    std::string strField;
    long nUser = 0;
    long nSystem = 0;
    for (int i = 3; i <= 15 && fields >> strField; ++i) {
        if (i == 14) nUser = std::stol(strField);
        if (i == 15) nSystem = std::stol(strField);
    }
    return nUser + nSystem;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // their shadow memory needs more address space than any cap
#else
constexpr bool kSanitized = false;
#endif

TEST(DevServerProgram, ServesTheDemoDataAndStopsOnSignals) {
    for (int nSignal : {SIGTERM, SIGINT}) {
        CDevServerProcess server;
        ASSERT_TRUE(server.Start({"--listen", "127.0.0.1:0", "--data", kDemoDataFile}));
        ASSERT_NE(server.Port(), 0);
        EXPECT_EQ(RawExchange(server.Port(), "0001&0000&1.0.0.1").strReply, "0000&ok&1");
        const uint16_t nPort = server.Port();
        EXPECT_EQ(server.Stop(nSignal), 0);
        EXPECT_FALSE(RawExchange(nPort, "0001&0000&1.0.0.1").bConnected);
    }
}

TEST(DevServerProgram, LivesWhenConnectionsOutnumberTheThreadsItCanHave) {
    if (kSanitized) GTEST_SKIP() << "an address-space cap does not fit a sanitizer's shadow";
    CDevServerProcess server;
    // Room for a few dozen thread stacks, not for a thread per connection.
    ASSERT_TRUE(
        server.Start({"--listen", "127.0.0.1:0", "--data", kDemoDataFile}, {"--as=400000000"}));
    ASSERT_NE(server.Port(), 0);
    {
        const CSilentClients silent(server.Port(), 150);
        // Served only once a worker is free; meanwhile the silent ones have their chance.
        EXPECT_EQ(RawExchange(server.Port(), "0001&0000&1.0.0.1", 200).strReply, "");
        EXPECT_TRUE(server.Running());
    }
    EXPECT_EQ(RawExchange(server.Port(), "0001&0000&1.0.0.1").strReply, "0000&ok&1");
    EXPECT_TRUE(server.Running());
    EXPECT_EQ(server.Stop(), 0);
}

TEST(DevServerProgram, WaitsInsteadOfSpinningWhenOutOfFileDescriptors) {
    CDevServerProcess server;
    ASSERT_TRUE(
        server.Start({"--listen", "127.0.0.1:0", "--data", kDemoDataFile}, {"--nofile=16"}));
    ASSERT_NE(server.Port(), 0);
    {
        const CSilentClients silent(server.Port(), 40);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // it runs out of fds now
        const long nBefore = CpuTicks(server.Pid());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // A loop that retries at once burns a whole second of processor time here.
        EXPECT_LT(CpuTicks(server.Pid()) - nBefore, sysconf(_SC_CLK_TCK) / 2);
    }
    EXPECT_EQ(RawExchange(server.Port(), "0001&0000&1.0.0.1").strReply, "0000&ok&1");
    EXPECT_EQ(server.Stop(), 0);
}

TEST(DevServerProgram, RefusesUsageErrorsAndNonLoopbackAddresses) {
    const std::vector<std::vector<std::string>> cases = {
        {"--listen", "0.0.0.0:7106", "--data", kDemoDataFile},
        {"--listen", "192.168.1.10:7106", "--data", kDemoDataFile},
        {"--listen", "127.0.0.1:99999", "--data", kDemoDataFile},
        {"--listen", "127.0.0.1:0"},
        {"--listen", "127.0.0.1:0", "--data", kDemoDataFile, "--workers", "0"},
        {"--data", kDemoDataFile},
        {"--verbose"},
    };
    for (const auto& vtArgs : cases) {
        const CProgramResult result = RunProgram(CDevServerProcess::kProgram, vtArgs);
        EXPECT_EQ(result.nExit, 2) << vtArgs[0] << " " << (vtArgs.size() > 1 ? vtArgs[1] : "");
        EXPECT_NE(result.strErr.find("usage: tolvex-devserver"), std::string::npos);
    }
    const CProgramResult missing =
        RunProgram(CDevServerProcess::kProgram,
                   {"--listen", "127.0.0.1:0", "--data", "/nonexistent/data.json"});
    EXPECT_EQ(missing.nExit, 1);
    EXPECT_NE(missing.strErr.find("/nonexistent/data.json: cannot open: No such file or directory"),
              std::string::npos);
}

// What the JSON reader itself refuses ends the program as a bad field does: one line with
// the file, the place and the reason, exit status 1 (a number beyond the double range
// used to escape as an exception and abort).
TEST(DevServerProgram, RefusesADataFileTheJsonReaderFaultsWithItsLineAndColumn) {
    const std::string strPath = TOLVEX_BINARY_DIR "/devserver-json-fault.json";
    const std::string strAccount = R"({"accounts": [{"user_id": "a", "password_hash": "h", )";
    const struct {
        std::string strContent;
        std::string strRefusal;
    } cases[] = {
        {strAccount + R"("money": 1e400}]})", "line 1, column 67: number overflow parsing '1e400'"},
        {strAccount + R"("money": -1e400}]})",
         "line 1, column 68: number overflow parsing '-1e400'"},
        {strAccount + "\n  \"pending\": [{\"key\": \"K1\", \"tel_num\": \"0101234\",\n"
                      "    \"minutes_ago\": 52e17266}]}]}",
         "line 3, column 27: number overflow parsing '52e17266'"},
        {R"({"accounts": [{"user_id": "a")",
         "line 1, column 30: syntax error while parsing object - unexpected end of input; "
         "expected '}'"},
        {"{\"accounts\": [], \"versions\": [\"1.0\xff\"]}",
         "line 1, column 35: syntax error while parsing value - invalid string: ill-formed "
         "UTF-8 byte; last read: '\"1.0\xff'"},
        // A line break at fault is placed at the end of the line it ends.
        {"{\"accounts\": [],\n \"versions\": [\"1.0\n\"]}",
         "line 2, column 19: syntax error while parsing value - invalid string: control "
         "character U+000A (LF) must be escaped to \\u000A or \\n; last read: '\"1.0<U+000A>'"},
        {strAccount + R"("money": "1250000"}]})",
         "accounts[0].money: must be a whole number from -9007199254740991 to "
         "9007199254740991"},
        {R"({"accounts": {"user_id": "a"}})", "accounts: must be a list"},
    };
    for (const auto& c : cases) {
        std::ofstream(strPath) << c.strContent;
        const CProgramResult result =
            RunProgram(CDevServerProcess::kProgram, {"--listen", "127.0.0.1:0", "--data", strPath});
        EXPECT_EQ(result.nExit, 1) << c.strContent;
        EXPECT_EQ(result.strErr, "tolvex-devserver: " + strPath + ": " + c.strRefusal + "\n");
        EXPECT_EQ(result.strOut, "");
    }
    std::remove(strPath.c_str());
}

TEST(DevServerProgram, HashesAPasswordForTheDataFile) {
    const CProgramResult result = RunProgram(CDevServerProcess::kProgram, {"--hash-password"},
                                             {"TOLVEX_PASSWORD=new-secret"});
    EXPECT_EQ(result.nExit, 0);
    EXPECT_EQ(result.strOut.rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_EQ(result.strOut.find("new-secret"), std::string::npos);
    EXPECT_TRUE(CheckPassword("new-secret", result.strOut.substr(0, result.strOut.find('\n'))));
}

}  // namespace
