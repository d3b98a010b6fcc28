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
class TerminalProgram {
public:
    TerminalProgram(const std::string& path, std::vector<std::string> args) {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
        const std::string slave = ptsname(m_master);
        m_slave = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);

        // Everything the child needs is made before the fork: after it only system calls.
        args.insert(args.begin(), path);
        std::vector<char*> argp;
        for (std::string& s : args) argp.push_back(s.data());
        argp.push_back(nullptr);
        std::vector<std::string> env;
        for (char** p = environ; *p != nullptr; ++p)
            if (std::string(*p).rfind("TOLVEX_PASSWORD=", 0) != 0) env.push_back(*p);
        std::vector<char*> envp;
        for (std::string& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);

        m_pid = fork();
        if (m_pid == 0) {
            setsid();
            const int terminal = open(slave.c_str(), O_RDWR);
            ioctl(terminal, TIOCSCTTY, 0);
            dup2(terminal, STDIN_FILENO);
            dup2(terminal, STDOUT_FILENO);
            dup2(terminal, STDERR_FILENO);
            execve(argp[0], argp.data(), envp.data());
            _exit(127);
        }
    }
    ~TerminalProgram() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_slave >= 0) close(m_slave);
        if (m_master >= 0) close(m_master);
    }
    TerminalProgram(const TerminalProgram&) = delete;
    TerminalProgram& operator=(const TerminalProgram&) = delete;

    // Reads the program's output until it holds text (true), or the program has ended
    // without showing it.
    bool WaitFor(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_shown.find(text) == std::string::npos) {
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
        return m_shown;
    }
    void Type(const std::string& keys) {
        ASSERT_EQ(write(m_master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    bool Echoes() const {
        termios settings{};
        return tcgetattr(m_slave, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    }
    bool Ended() const {
        siginfo_t info{};
        return m_pid <= 0 ||
               (waitid(P_PID, m_pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0);
    }
    // The wait status once the program has ended.
    int Wait() {
        int status = 0;
        if (m_pid > 0) waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

private:
    bool ReadSome(int timeoutMs) {
        pollfd fd{m_master, POLLIN, 0};
        if (poll(&fd, 1, timeoutMs) != 1) return false;
        char buf[512];
        const ssize_t n = read(m_master, buf, sizeof(buf));
        if (n <= 0) return false;
        m_shown.append(buf, static_cast<size_t>(n));
        return true;
    }

    int m_master = -1;
    int m_slave = -1;  // kept open so the terminal outlives the program
    pid_t m_pid = -1;
    std::string m_shown;
};

TEST(PasswordPrompt, CtrlCAtThePromptGivesTheEchoBack) {
    TerminalProgram cli(kCliProgram, {"--server", "127.0.0.1:1", "login", "demo"});
    ASSERT_TRUE(cli.WaitFor("Password for demo: "));
    EXPECT_FALSE(cli.Echoes());
    cli.Type("par");
    cli.Type("\x03");  // the terminal's interrupt key
    const int status = cli.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(cli.Echoes());
    EXPECT_EQ(cli.ReadToEnd().find("par"), std::string::npos);
}

TEST(PasswordPrompt, TypedPasswordsAreNotEchoedByEitherProgram) {
    DevServerProcess server;
    ASSERT_TRUE(server.Start({"--listen", "127.0.0.1:0", "--data", kDemoDataFile}));
    const std::string password = DevSetting("TOLVEX_DEMO_PASSWORD");
    TerminalProgram cli(kCliProgram, {"--server", "127.0.0.1:" + std::to_string(server.Port()),
                                      "--user", "demo", "state"});
    ASSERT_TRUE(cli.WaitFor("Password for demo: "));
    cli.Type(password + "\n");
    const std::string shown = cli.ReadToEnd();
    EXPECT_NE(shown.find("login: ok"), std::string::npos) << shown;
    EXPECT_NE(shown.find("state: running"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(password), std::string::npos) << shown;
    EXPECT_EQ(WEXITSTATUS(cli.Wait()), 0);
    EXPECT_TRUE(cli.Echoes());

    TerminalProgram hash(DevServerProcess::kProgram, {"--hash-password"});
    ASSERT_TRUE(hash.WaitFor("Password to hash: "));
    EXPECT_FALSE(hash.Echoes());
    hash.Type("typed-secret\n");
    const std::string hashShown = hash.ReadToEnd();
    EXPECT_EQ(hashShown.find("typed-secret"), std::string::npos) << hashShown;
    const size_t hashAt = hashShown.find("pbkdf2-sha256$");
    ASSERT_NE(hashAt, std::string::npos) << hashShown;
    const std::string stored =
        hashShown.substr(hashAt, hashShown.find_first_of("\r\n", hashAt) - hashAt);
    EXPECT_TRUE(CheckPassword("typed-secret", stored)) << stored;
    EXPECT_EQ(WEXITSTATUS(hash.Wait()), 0);
    EXPECT_TRUE(hash.Echoes());
}

TEST(PasswordPrompt, HashPasswordStillReadsAPipe) {
    // Standard input that is no terminal is read as one line, for scripts.
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(write(in[1], "piped-secret\n", 13), 13);
    close(in[1]);
    const int saved = dup(STDIN_FILENO);
    dup2(in[0], STDIN_FILENO);
    const ProgramResult result =
        RunProgram(DevServerProcess::kProgram, {"--hash-password"}, {}, {"TOLVEX_PASSWORD"});
    dup2(saved, STDIN_FILENO);
    close(saved);
    close(in[0]);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(CheckPassword("piped-secret", result.out.substr(0, result.out.find('\n'))));
}

}  // namespace
