#pragma once
// ChildProcess: a program started in a process group of its own, its output appended to a
// file, stopped with its whole group when its owner lets go of it. It ends with the runner
// even when the runner is killed outright (a parent-death signal, set before it starts):
// that signal follows the thread that started it, so start and let go of it on one thread.
// Safe to use from several threads at once (every descriptor of ours is close-on-exec).
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace desktop {

class ChildProcess {
public:
    struct Command {
        std::vector<std::string> args;  // the program first
        std::vector<std::string> env;   // NAME=VALUE, over this process's environment
        std::string folder;             // the working folder; empty: this one
        std::string output;             // standard output and error; empty: /dev/null
        int keptFd = -1;  // a close-on-exec descriptor the program keeps open (a lock); -1: none
    };

    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False with `error` set when the program cannot be started.
    bool Start(const Command& command, std::string& error);
    bool IsRunning();
    // The exit status (128 + the signal for a killed one), or none when it still runs after
    // `seconds`.
    std::optional<int> Wait(double seconds);
    // SIGTERM to the group, SIGKILL after a grace period; waits for it. Nothing when done.
    void Stop();

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

}  // namespace desktop
