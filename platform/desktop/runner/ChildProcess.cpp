#include "platform/desktop/runner/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

extern char** environ;

namespace desktop {

namespace {

constexpr double kGraceSeconds = 5;

int StatusOf(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return 255;
}

// This process's environment with `overrides` replacing or adding their names.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        merged[text.substr(0, text.find('='))] = text;
    }
    for (const std::string& text : overrides) merged[text.substr(0, text.find('='))] = text;
    std::vector<std::string> out;
    for (auto& [name, text] : merged) out.push_back(std::move(text));
    return out;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(other.m_pid), m_status(other.m_status) {
    other.m_pid = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        Stop();
        m_pid = other.m_pid;
        m_status = other.m_status;
        other.m_pid = -1;
    }
    return *this;
}

bool ChildProcess::Start(const Command& command, std::string& error) {
    Stop();
    m_status.reset();
    if (command.vtArgs.empty()) {
        error = "no program to start";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    const std::string output = command.strOutput.empty() ? "/dev/null" : command.strOutput;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (!command.strFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, command.strFolder.c_str());
    // Its own group, so stopping it reaches everything it starts (the launcher's VM).
    posix_spawnattr_setpgroup(&attributes, 0);
    short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, flags);

    std::vector<std::string> args = command.vtArgs;
    std::vector<std::string> env = MergedEnvironment(command.vtEnv);
    auto argv = Pointers(args);
    auto envp = Pointers(env);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        error = "cannot start " + command.vtArgs[0] + ": " + std::strerror(result);
        return false;
    }
    m_pid = pid;
    return true;
}

bool ChildProcess::IsRunning() {
    return m_pid > 0 && !Wait(0);
}

std::optional<int> ChildProcess::Wait(double seconds) {
    if (m_status || m_pid <= 0) return m_status;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int raw = 0;
        const pid_t done = waitpid(m_pid, &raw, WNOHANG);
        if (done == m_pid) {
            m_status = StatusOf(raw);
            // Whatever it started and left behind in its group goes with it.
            kill(-m_pid, SIGKILL);
            m_pid = -1;
            return m_status;
        }
        if (done < 0 && errno != EINTR) {
            m_status = 255;
            m_pid = -1;
            return m_status;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ChildProcess::Stop() {
    if (m_pid <= 0) return;
    kill(-m_pid, SIGTERM);
    if (Wait(kGraceSeconds)) return;
    kill(-m_pid, SIGKILL);
    Wait(kGraceSeconds);
}

}  // namespace desktop
