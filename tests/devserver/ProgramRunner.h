#pragma once
// Runs the project's programs from tests: a program with its output captured, or the
// development server in the background on a free loopback port.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

struct ProgramResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end detached from any terminal (setsid), with extra
// environment assignments ("NAME=value") and the listed names removed.
inline ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                                const std::vector<std::string>& setEnv = {},
                                const std::vector<std::string>& unsetEnv = {}) {
    ProgramResult result;
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);

    std::vector<std::string> env;
    for (char** p = environ; *p != nullptr; ++p) {
        const std::string entry = *p;
        bool drop = false;
        for (const std::string& name : unsetEnv) drop = drop || entry.rfind(name + "=", 0) == 0;
        for (const std::string& set : setEnv)
            drop = drop || entry.rfind(set.substr(0, set.find('=') + 1), 0) == 0;
        if (!drop) env.push_back(entry);
    }
    env.insert(env.end(), setEnv.begin(), setEnv.end());
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& s : argv) argp.push_back(s.data());
    argp.push_back(nullptr);

    pid_t pid = -1;
    const int spawn = posix_spawn(&pid, path.c_str(), &actions, &attr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(out[1]);
    close(err[1]);
    if (spawn == 0) {
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        int open = 2;
        char buf[4096];
        while (open > 0 && poll(fds, 2, 60000) > 0) {
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                const ssize_t n = read(fds[i].fd, buf, sizeof(buf));
                if (n <= 0) {
                    fds[i].fd = -1;
                    --open;
                } else {
                    (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
                }
            }
        }
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(out[0]);
    close(err[0]);
    return result;
}

// tolvex-devserver in the background on a free loopback port, stopped with a signal.
class DevServerProcess {
public:
    static constexpr const char* kProgram = TOLVEX_BINARY_DIR "/bin/tolvex-devserver";

    // Starts the program; with "--listen 127.0.0.1:0" it reports its port on the first line.
    // limits are prlimit(1) options ("--as=BYTES", "--nofile=N") the program runs under.
    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& limits = {}) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<std::string> argv;
        if (!limits.empty()) {
            argv.push_back("prlimit");
            argv.insert(argv.end(), limits.begin(), limits.end());
            argv.push_back("--");
        }
        argv.push_back(kProgram);
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argp;
        for (std::string& s : argv) argp.push_back(s.data());
        argp.push_back(nullptr);
        // prlimit replaces itself with the program, so the process stays the same.
        const int spawn = posix_spawnp(&m_pid, argp[0], &actions, nullptr, argp.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawn != 0) {
            m_pid = -1;
            close(out[0]);
            return false;
        }
        m_out = fdopen(out[0], "r");
        char line[128] = {};
        unsigned port = 0;
        if (std::fgets(line, sizeof(line), m_out) != nullptr &&
            std::sscanf(line, "tolvex-devserver: listening on 127.0.0.1:%u", &port) == 1)
            m_port = static_cast<uint16_t>(port);
        return true;
    }
    // Sends the signal and returns the exit status (-1 when it did not exit normally).
    int Stop(int signal = SIGTERM) {
        if (m_pid <= 0) return -1;
        if (m_port != 0) kill(m_pid, signal);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        if (m_out != nullptr) std::fclose(m_out);
        m_out = nullptr;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~DevServerProcess() { Stop(); }
    uint16_t Port() const { return m_port; }
    pid_t Pid() const { return m_pid; }
    // False once the program has ended; Stop still collects its status.
    bool Running() const {
        siginfo_t info{};
        return m_pid > 0 && waitid(P_PID, m_pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

private:
    pid_t m_pid = -1;
    uint16_t m_port = 0;  // 0 until the program reported it
    FILE* m_out = nullptr;
};
