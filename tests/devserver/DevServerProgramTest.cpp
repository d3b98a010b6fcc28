// tolvex-devserver as a program: it reports its port, serves, and stops cleanly on a signal.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "devserver/PasswordHash.h"
#include "tests/devserver/ProgramRunner.h"
#include "tests/devserver/RawClient.h"
#include "tests/support/FileText.h"
#include "tests/support/ProjectFiles.h"

namespace {

// Connections that send nothing; the server holds each until its first-byte time-out.
class SilentClients {
public:
    SilentClients(uint16_t port, int count) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < count; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0) break;
            // Non-blocking: once the backlog is full the connect stays pending, which is fine.
            connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
            m_sockets.push_back(fd);
        }
    }
    ~SilentClients() {
        for (int fd : m_sockets) close(fd);
    }
    SilentClients(const SilentClients&) = delete;
    SilentClients& operator=(const SilentClients&) = delete;

private:
    std::vector<int> m_sockets;
};

// Processor time (user and system) the process has used, in clock ticks.
long CpuTicks(pid_t pid) {
    const std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long user = 0;
    long system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stol(field);
        if (i == 15) system = std::stol(field);
    }
    return user + system;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // their shadow memory needs more address space than any cap
#else
constexpr bool kSanitized = false;
#endif

TEST(DevServerProgram, ServesTheDemoDataAndStopsOnSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        DevServerProcess server;
        ASSERT_TRUE(server.Start({"--listen", "127.0.0.1:0", "--data", kDemoDataFile}));
        ASSERT_NE(server.Port(), 0);
        EXPECT_EQ(RawExchange(server.Port(), "0001&0000&1.0.0.1").reply, "0000&ok&1");
        const uint16_t port = server.Port();
        EXPECT_EQ(server.Stop(signal), 0);
        EXPECT_FALSE(RawExchange(port, "0001&0000&1.0.0.1").connected);
    }
}

TEST(DevServerProgram, LivesWhenConnectionsOutnumberTheThreadsItCanHave) {
    if (kSanitized) GTEST_SKIP() << "an address-space cap does not fit a sanitizer's shadow";
    DevServerProcess server;
    // Room for a few dozen thread stacks, not for a thread per connection.
    ASSERT_TRUE(
        server.Start({"--listen", "127.0.0.1:0", "--data", kDemoDataFile}, {"--as=400000000"}));
    ASSERT_NE(server.Port(), 0);
    {
        const SilentClients silent(server.Port(), 150);
        // Served only once a worker is free; meanwhile the silent ones have their chance.
        EXPECT_EQ(RawExchange(server.Port(), "0001&0000&1.0.0.1", 200).reply, "");
        EXPECT_TRUE(server.Running());
    }
    EXPECT_EQ(RawExchange(server.Port(), "0001&0000&1.0.0.1").reply, "0000&ok&1");
    EXPECT_TRUE(server.Running());
    EXPECT_EQ(server.Stop(), 0);
}

TEST(DevServerProgram, WaitsInsteadOfSpinningWhenOutOfFileDescriptors) {
    DevServerProcess server;
    ASSERT_TRUE(
        server.Start({"--listen", "127.0.0.1:0", "--data", kDemoDataFile}, {"--nofile=16"}));
    ASSERT_NE(server.Port(), 0);
    {
        const SilentClients silent(server.Port(), 40);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // it runs out of fds now
        const long before = CpuTicks(server.Pid());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // A loop that retries at once burns a whole second of processor time here.
        EXPECT_LT(CpuTicks(server.Pid()) - before, sysconf(_SC_CLK_TCK) / 2);
    }
    EXPECT_EQ(RawExchange(server.Port(), "0001&0000&1.0.0.1").reply, "0000&ok&1");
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
    for (const auto& args : cases) {
        const ProgramResult result = RunProgram(DevServerProcess::kProgram, args);
        EXPECT_EQ(result.exitCode, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_NE(result.err.find("usage: tolvex-devserver"), std::string::npos);
    }
    const ProgramResult missing =
        RunProgram(DevServerProcess::kProgram,
                   {"--listen", "127.0.0.1:0", "--data", "/nonexistent/data.json"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("/nonexistent/data.json: cannot open: No such file or directory"),
              std::string::npos);
}

// What the JSON reader itself refuses ends the program as a bad field does: one line with
// the file, the place and the reason, exit status 1 (a number beyond the double range
// used to escape as an exception and abort).
TEST(DevServerProgram, RefusesADataFileTheJsonReaderFaultsWithItsLineAndColumn) {
    const std::string path = TOLVEX_BINARY_DIR "/devserver-json-fault.json";
    const std::string account = R"({"accounts": [{"user_id": "a", "password_hash": "h", )";
    const struct {
        std::string content;
        std::string refusal;
    } cases[] = {
        {account + R"("money": 1e400}]})", "line 1, column 67: number overflow parsing '1e400'"},
        {account + R"("money": -1e400}]})", "line 1, column 68: number overflow parsing '-1e400'"},
        {account + "\n  \"pending\": [{\"key\": \"K1\", \"tel_num\": \"0101234\",\n"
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
        {account + R"("money": "1250000"}]})",
         "accounts[0].money: must be a whole number from -9007199254740991 to "
         "9007199254740991"},
        {R"({"accounts": {"user_id": "a"}})", "accounts: must be a list"},
    };
    for (const auto& c : cases) {
        std::ofstream(path) << c.content;
        const ProgramResult result =
            RunProgram(DevServerProcess::kProgram, {"--listen", "127.0.0.1:0", "--data", path});
        EXPECT_EQ(result.exitCode, 1) << c.content;
        EXPECT_EQ(result.err, "tolvex-devserver: " + path + ": " + c.refusal + "\n");
        EXPECT_EQ(result.out, "");
    }
    std::remove(path.c_str());
}

TEST(DevServerProgram, HashesAPasswordForTheDataFile) {
    const ProgramResult result =
        RunProgram(DevServerProcess::kProgram, {"--hash-password"}, {"TOLVEX_PASSWORD=new-secret"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_EQ(result.out.find("new-secret"), std::string::npos);
    EXPECT_TRUE(CheckPassword("new-secret", result.out.substr(0, result.out.find('\n'))));
}

}  // namespace
