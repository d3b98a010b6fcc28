#include "platform/desktop/runner/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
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

// The file a name without a slash means on PATH, found before the fork (the child may
// not allocate); empty when there is none.
std::string ProgramPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    const std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end == start ? "." : folders.substr(start, end - start);
        const std::string file = folder + "/" + name;
        struct stat info {};
        if (stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(file.c_str(), X_OK) == 0)
            return file;
        start = end + 1;
    }
    return "";
}

// What the child did not manage, sent back through a pipe that its exec closes.
enum class StartStep { kExec, kOutput, kFolder };

struct StartFailure {
    StartStep step;
    int error;
};

// Everything the child needs, made before the fork.
struct ChildSetup {
    const char* program;
    char* const* argv;
    char* const* envp;
    const char* output;
    const char* folder;
    int keptFd;
    pid_t parent;
    int report;
};

// The child's last word when it cannot become the program.
[[noreturn]] void FailStart(int report, StartStep step) {
    const StartFailure failure{step, errno};
    [[maybe_unused]] const ssize_t sent = write(report, &failure, sizeof failure);
    _exit(127);
}

// The child between fork and exec: async-signal-safe calls only.
[[noreturn]] void BecomeProgram(const ChildSetup& setup) {
    const auto fail = [&](StartStep step) { FailStart(setup.report, step); };
    setpgid(0, 0);
    // Killed when the runner ends, however it ends; a runner already gone before this took
    // hold could never stop it, so it does not start.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail(StartStep::kExec);
    if (getppid() != setup.parent) _exit(127);
    const int input = open("/dev/null", O_RDONLY);
    if (input < 0 || dup2(input, STDIN_FILENO) < 0) fail(StartStep::kExec);
    if (input > STDERR_FILENO) close(input);
    const int output = open(setup.output, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (output < 0 || dup2(output, STDOUT_FILENO) < 0 || dup2(STDOUT_FILENO, STDERR_FILENO) < 0)
        fail(StartStep::kOutput);
    if (output > STDERR_FILENO) close(output);
    if (*setup.folder && chdir(setup.folder) != 0) fail(StartStep::kFolder);
    if (setup.keptFd >= 0 && fcntl(setup.keptFd, F_SETFD, 0) != 0) fail(StartStep::kExec);
    // The runner blocks the signals that stop it; the program starts with every signal
    // unblocked and at its default.
    struct sigaction initial {};
    initial.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &initial, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(setup.program, setup.argv, setup.envp);
    FailStart(setup.report, StartStep::kExec);
}

std::string FailureText(const ChildProcess::Command& command, const StartFailure& failure) {
    std::string text = "cannot start " + command.args[0] + ": ";
    if (failure.step == StartStep::kOutput) text += "its output " + command.output + ": ";
    if (failure.step == StartStep::kFolder) text += "its folder " + command.folder + ": ";
    return text + std::strerror(failure.error);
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
    if (command.args.empty()) {
        error = "no program to start";
        return false;
    }
    const std::string program = ProgramPath(command.args[0]);
    if (program.empty()) {
        error = "cannot start " + command.args[0] + ": not found on PATH";
        return false;
    }
    const std::string output = command.output.empty() ? "/dev/null" : command.output;
    std::vector<std::string> args = command.args;
    std::vector<std::string> env = MergedEnvironment(command.env);
    auto argv = Pointers(args);
    auto envp = Pointers(env);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = "cannot start " + command.args[0] + ": " + std::strerror(errno);
        return false;
    }
    const ChildSetup setup{program.c_str(),        argv.data(),    envp.data(), output.c_str(),
                           command.folder.c_str(), command.keptFd, getpid(),    report[1]};
    const pid_t pid = fork();
    if (pid == 0) BecomeProgram(setup);
    const int forkError = errno;
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        error = "cannot start " + command.args[0] + ": " + std::strerror(forkError);
        return false;
    }
    // Nothing comes through once the program runs: the exec closed the pipe.
    StartFailure failure{};
    ssize_t got;
    do got = read(report[0], &failure, sizeof failure);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof failure)) {
        int raw = 0;
        waitpid(pid, &raw, 0);
        error = FailureText(command, failure);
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
