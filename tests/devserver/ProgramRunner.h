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

struct CProgramResult {
    int nExit = -1;
    std::string strOut;
    std::string strErr;
};

// Runs a program to its end detached from any terminal (setsid), with extra
// environment assignments ("NAME=value") and the listed names removed.
inline CProgramResult RunProgram(const std::string& strPath, const std::vector<std::string>& vtArgs,
                                 const std::vector<std::string>& vtSetEnv = {},
                                 const std::vector<std::string>& vtUnsetEnv = {}) {
    CProgramResult result;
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

    std::vector<std::string> vtEnv;
    for (char** p = environ; *p != nullptr; ++p) {
        const std::string strEntry = *p;
        bool bDrop = false;
        for (const std::string& strName : vtUnsetEnv)
            bDrop = bDrop || strEntry.rfind(strName + "=", 0) == 0;
        for (const std::string& strSet : vtSetEnv)
            bDrop = bDrop || strEntry.rfind(strSet.substr(0, strSet.find('=') + 1), 0) == 0;
        if (!bDrop) vtEnv.push_back(strEntry);
    }
    vtEnv.insert(vtEnv.end(), vtSetEnv.begin(), vtSetEnv.end());
    std::vector<char*> vtEnvp;
    for (std::string& s : vtEnv) vtEnvp.push_back(s.data());
    vtEnvp.push_back(nullptr);
    std::vector<std::string> vtArgv{strPath};
    vtArgv.insert(vtArgv.end(), vtArgs.begin(), vtArgs.end());
    std::vector<char*> vtArgp;
    for (std::string& s : vtArgv) vtArgp.push_back(s.data());
    vtArgp.push_back(nullptr);

    pid_t pid = -1;
    const int nSpawn =
        posix_spawn(&pid, strPath.c_str(), &actions, &attr, vtArgp.data(), vtEnvp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(out[1]);
    close(err[1]);
    if (nSpawn == 0) {
        pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        int nOpen = 2;
        char buf[4096];
        while (nOpen > 0 && poll(fds, 2, 60000) > 0) {
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                const ssize_t n = read(fds[i].fd, buf, sizeof(buf));
                if (n <= 0) {
                    fds[i].fd = -1;
                    --nOpen;
                } else {
                    (i == 0 ? result.strOut : result.strErr).append(buf, static_cast<size_t>(n));
                }
            }
        }
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        result.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }
    close(out[0]);
    close(err[0]);
    return result;
}

// tolvex-devserver in the background on a free loopback port, stopped with a signal.
class CDevServerProcess {
public:
    static constexpr const char* kProgram = TOLVEX_BINARY_DIR "/bin/tolvex-devserver";

    // Starts the program; with "--listen 127.0.0.1:0" it reports its port on the first line.
    // vtLimits are prlimit(1) options ("--as=BYTES", "--nofile=N") the program runs under.
    bool Start(const std::vector<std::string>& vtArgs,
               const std::vector<std::string>& vtLimits = {}) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<std::string> vtArgv;
        if (!vtLimits.empty()) {
            vtArgv.push_back("prlimit");
            vtArgv.insert(vtArgv.end(), vtLimits.begin(), vtLimits.end());
            vtArgv.push_back("--");
        }
        vtArgv.push_back(kProgram);
        vtArgv.insert(vtArgv.end(), vtArgs.begin(), vtArgs.end());
        std::vector<char*> vtArgp;
        for (std::string& s : vtArgv) vtArgp.push_back(s.data());
        vtArgp.push_back(nullptr);
        // prlimit replaces itself with the program, so the process stays the same.
        const int nSpawn =
            posix_spawnp(&m_pid, vtArgp[0], &actions, nullptr, vtArgp.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (nSpawn != 0) {
            m_pid = -1;
            close(out[0]);
            return false;
        }
        m_pOut = fdopen(out[0], "r");
        char szLine[128] = {};
        unsigned nPort = 0;
        if (std::fgets(szLine, sizeof(szLine), m_pOut) != nullptr &&
            std::sscanf(szLine, "tolvex-devserver: listening on 127.0.0.1:%u", &nPort) == 1)
            m_nPort = static_cast<uint16_t>(nPort);
        return true;
    }
    // Sends the signal and returns the exit status (-1 when it did not exit normally).
    int Stop(int nSignal = SIGTERM) {
        if (m_pid <= 0) return -1;
        if (m_nPort != 0) kill(m_pid, nSignal);
        int nStatus = 0;
        waitpid(m_pid, &nStatus, 0);
        m_pid = -1;
        if (m_pOut != nullptr) std::fclose(m_pOut);
        m_pOut = nullptr;
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }
    ~CDevServerProcess() { Stop(); }
    uint16_t Port() const { return m_nPort; }
    pid_t Pid() const { return m_pid; }
    // False once the program has ended; Stop still collects its status.
    bool Running() const {
        siginfo_t info{};
        return m_pid > 0 && waitid(P_PID, m_pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

private:
    pid_t m_pid = -1;
    uint16_t m_nPort = 0;  // 0 until the program reported it
    FILE* m_pOut = nullptr;
};
