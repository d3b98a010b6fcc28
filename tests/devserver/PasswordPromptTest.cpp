// The password prompt of tolvex-cli and tolvex-devserver on a real terminal (a
// pseudo-terminal that is the program's controlling terminal): no echo while typing, and
// echo back afterwards, also when Ctrl-C ends the program at the prompt.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

#include <chrono>

#include "devserver/PasswordHash.h"
#include "tests/devserver/ProgramRunner.h"
#include "tests/support/DevSettings.h"
#include "tests/support/ProjectFiles.h"

namespace {

// A program in a session of its own whose controlling terminal is a fresh pseudo-terminal;
// the test types on the terminal's other side and reads what the program shows.
class CTerminalProgram {
public:
    CTerminalProgram(const std::string& strPath, std::vector<std::string> vtArgs) {
        m_nMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_nMaster < 0 || grantpt(m_nMaster) != 0 || unlockpt(m_nMaster) != 0) return;
        const std::string strSlave = ptsname(m_nMaster);
        m_nSlave = open(strSlave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);

        // Everything the child needs is made before the fork: after it only system calls.
        vtArgs.insert(vtArgs.begin(), strPath);
        std::vector<char*> vtArgp;
        for (std::string& s : vtArgs) vtArgp.push_back(s.data());
        vtArgp.push_back(nullptr);
        std::vector<std::string> vtEnv;
        for (char** p = environ; *p != nullptr; ++p)
            if (std::string(*p).rfind("TOLVEX_PASSWORD=", 0) != 0) vtEnv.push_back(*p);
        std::vector<char*> vtEnvp;
        for (std::string& s : vtEnv) vtEnvp.push_back(s.data());
        vtEnvp.push_back(nullptr);

        m_pid = fork();
        if (m_pid == 0) {
            setsid();
            const int nTerminal = open(strSlave.c_str(), O_RDWR);
            ioctl(nTerminal, TIOCSCTTY, 0);
            dup2(nTerminal, STDIN_FILENO);
            dup2(nTerminal, STDOUT_FILENO);
            dup2(nTerminal, STDERR_FILENO);
            execve(vtArgp[0], vtArgp.data(), vtEnvp.data());
            _exit(127);
        }
    }
    ~CTerminalProgram() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_nSlave >= 0) close(m_nSlave);
        if (m_nMaster >= 0) close(m_nMaster);
    }
    CTerminalProgram(const CTerminalProgram&) = delete;
    CTerminalProgram& operator=(const CTerminalProgram&) = delete;

    // Reads the program's output until it holds strText (true), or the program has ended
    // without showing it.
    bool WaitFor(const std::string& strText) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_strShown.find(strText) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (!ReadSome(50) && Ended()) return false;
        }
        return true;
    }
    // Everything the program shows until it ends. The test's own end of the terminal stays
    // open, so the end of output is the program's end.
    const std::string& ReadToEnd() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (ReadSome(50)) continue;
            if (Ended()) {
                while (ReadSome(0)) {
                }
                break;
            }
        }
        return m_strShown;
    }
    void Type(const std::string& strKeys) {
        ASSERT_EQ(write(m_nMaster, strKeys.data(), strKeys.size()),
                  static_cast<ssize_t>(strKeys.size()));
    }
    bool Echoes() const {
        termios settings{};
        return tcgetattr(m_nSlave, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    }
    bool Ended() const {
        siginfo_t info{};
        return m_pid <= 0 ||
               (waitid(P_PID, m_pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0);
    }
    // The wait status once the program has ended.
    int Wait() {
        int nStatus = 0;
        if (m_pid > 0) waitpid(m_pid, &nStatus, 0);
        m_pid = -1;
        return nStatus;
    }

private:
    bool ReadSome(int nTimeoutMs) {
        pollfd fd{m_nMaster, POLLIN, 0};
        if (poll(&fd, 1, nTimeoutMs) != 1) return false;
        char buf[512];
        const ssize_t n = read(m_nMaster, buf, sizeof(buf));
        if (n <= 0) return false;
        m_strShown.append(buf, static_cast<size_t>(n));
        return true;
    }

    int m_nMaster = -1;
    int m_nSlave = -1;  // kept open so the terminal outlives the program
    pid_t m_pid = -1;
    std::string m_strShown;
};

TEST(PasswordPrompt, CtrlCAtThePromptGivesTheEchoBack) {
    CTerminalProgram cli(kCliProgram, {"--server", "127.0.0.1:1", "login", "demo"});
    ASSERT_TRUE(cli.WaitFor("Password for demo: "));
    EXPECT_FALSE(cli.Echoes());
    cli.Type("par");
    cli.Type("\x03");  // the terminal's interrupt key
    const int nStatus = cli.Wait();
    EXPECT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGINT) << nStatus;
    EXPECT_TRUE(cli.Echoes());
    EXPECT_EQ(cli.ReadToEnd().find("par"), std::string::npos);
}

TEST(PasswordPrompt, TypedPasswordsAreNotEchoedByEitherProgram) {
    CDevServerProcess server;
    ASSERT_TRUE(server.Start({"--listen", "127.0.0.1:0", "--data", kDemoDataFile}));
    const std::string strPassword = DevSetting("TOLVEX_DEMO_PASSWORD");
    CTerminalProgram cli(kCliProgram, {"--server", "127.0.0.1:" + std::to_string(server.Port()),
                                       "--user", "demo", "state"});
    ASSERT_TRUE(cli.WaitFor("Password for demo: "));
    cli.Type(strPassword + "\n");
    const std::string strShown = cli.ReadToEnd();
    EXPECT_NE(strShown.find("login: ok"), std::string::npos) << strShown;
    EXPECT_NE(strShown.find("state: running"), std::string::npos) << strShown;
    EXPECT_EQ(strShown.find(strPassword), std::string::npos) << strShown;
    EXPECT_EQ(WEXITSTATUS(cli.Wait()), 0);
    EXPECT_TRUE(cli.Echoes());

    CTerminalProgram hash(CDevServerProcess::kProgram, {"--hash-password"});
    ASSERT_TRUE(hash.WaitFor("Password to hash: "));
    EXPECT_FALSE(hash.Echoes());
    hash.Type("typed-secret\n");
    const std::string strHashShown = hash.ReadToEnd();
    EXPECT_EQ(strHashShown.find("typed-secret"), std::string::npos) << strHashShown;
    const size_t nHash = strHashShown.find("pbkdf2-sha256$");
    ASSERT_NE(nHash, std::string::npos) << strHashShown;
    const std::string strHash =
        strHashShown.substr(nHash, strHashShown.find_first_of("\r\n", nHash) - nHash);
    EXPECT_TRUE(CheckPassword("typed-secret", strHash)) << strHash;
    EXPECT_EQ(WEXITSTATUS(hash.Wait()), 0);
    EXPECT_TRUE(hash.Echoes());
}

TEST(PasswordPrompt, HashPasswordStillReadsAPipe) {
    // Standard input that is no terminal is read as one line, for scripts.
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(write(in[1], "piped-secret\n", 13), 13);
    close(in[1]);
    const int nSaved = dup(STDIN_FILENO);
    dup2(in[0], STDIN_FILENO);
    const CProgramResult result =
        RunProgram(CDevServerProcess::kProgram, {"--hash-password"}, {}, {"TOLVEX_PASSWORD"});
    dup2(nSaved, STDIN_FILENO);
    close(nSaved);
    close(in[0]);
    EXPECT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_TRUE(CheckPassword("piped-secret", result.strOut.substr(0, result.strOut.find('\n'))));
}

}  // namespace
