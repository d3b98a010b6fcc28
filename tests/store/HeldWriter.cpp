/*
 * Two pipes join the test to a forked child. Inside its fsync the child reports one byte on the
 * first pipe and blocks reading the second; the parent polls for that byte, then sends one back or
 * kills the child. The hold lives in globals that are set in the child after the fork, so the
 * parent's own fsync calls stay unheld. A held child never ends by itself, so Release or Kill must
 * come before Wait.
 */
#include "tests/store/HeldWriter.h"

#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// The armed hold of this process (a child); the prefix is a fixed array, so fsync never
// allocates.
char g_szPrefix[NAME_MAX + 1];
int g_nHeldWrite = -1;
int g_nReleaseRead = -1;

// fsync gets only a descriptor, so the name comes from its /proc link; for /tmp/d/ab12 the text
// compared is ab12. An unreadable link counts as no match.
bool NameBegins(int fd) {
    char szLink[64], szPath[PATH_MAX];
    std::snprintf(szLink, sizeof szLink, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(szLink, szPath, sizeof szPath - 1);
    if (n <= 0) return false;
    szPath[n] = '\0';
    const char* pszName = std::strrchr(szPath, '/');
    pszName = pszName ? pszName + 1 : szPath;
    return std::strncmp(pszName, g_szPrefix, std::strlen(g_szPrefix)) == 0;
}

int Status(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only the child runs arm, and before body. _exit skips the exit handlers and stream buffers
// inherited from the parent.
pid_t Fork(const std::function<void()>& arm, const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        arm();
        ::_exit(body() ? 0 : 1);
    }
    return pid;
}

}  // namespace

// Stands in for the C library's fsync in this program; unarmed it only syncs.
extern "C" int fsync(int fd) {
    if (g_nHeldWrite >= 0 && NameBegins(fd)) {
        const int nHeld = g_nHeldWrite;
        // Disarmed before blocking, so later syncs of matching files pass straight through.
        g_nHeldWrite = -1;  // once
        char c = 'h';
        if (::write(nHeld, &c, 1) == 1) {
            while (::read(g_nReleaseRead, &c, 1) < 0 && errno == EINTR) {
            }
        }
    }
    // The raw system call, since calling fsync here would recurse.
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

HeldWriter::HeldWriter(const std::string& prefix, const std::function<bool()>& body) {
    int held[2], release[2];
    if (::pipe(held) != 0) return;
    if (::pipe(release) != 0) {
        ::close(held[0]);
        ::close(held[1]);
        return;
    }
    m_pid = Fork(
        [&] {
            ::close(held[0]);
            ::close(release[1]);
            std::snprintf(g_szPrefix, sizeof g_szPrefix, "%s", prefix.c_str());
            g_nHeldWrite = held[1];
            g_nReleaseRead = release[0];
        },
        body);
    ::close(held[1]);
    ::close(release[0]);
    m_heldRead = held[0];
    m_releaseWrite = release[1];
}

HeldWriter::~HeldWriter() {
    Kill();
    Wait();
    if (m_heldRead >= 0) ::close(m_heldRead);
    if (m_releaseWrite >= 0) ::close(m_releaseWrite);
}

// If the child ends without reaching the hold, its pipe end closes, poll wakes and read gives 0:
// false without the full wait.
bool HeldWriter::WaitUntilHeld(std::chrono::seconds timeout) {
    pollfd p{m_heldRead, POLLIN, 0};
    char c;
    return ::poll(&p, 1, static_cast<int>(timeout.count() * 1000)) == 1 &&
           ::read(m_heldRead, &c, 1) == 1;
}

void HeldWriter::Release() {
    const char c = 'r';
    if (m_releaseWrite >= 0 && ::write(m_releaseWrite, &c, 1) != 1) Kill();
}

void HeldWriter::Kill() {
    if (m_pid > 0) ::kill(m_pid, SIGKILL);
}

int HeldWriter::Wait() {
    if (m_pid <= 0) return -1;
    int status = 0;
    const pid_t pid = ::waitpid(m_pid, &status, 0);
    // Forgotten once reaped, so a later Kill cannot hit a reused process id.
    m_pid = -1;
    return pid > 0 ? Status(status) : -1;
}

OtherWriter::OtherWriter(const std::function<bool()>& body) : m_pid(Fork([] {}, body)) {}

OtherWriter::~OtherWriter() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

// Looks at least once, even with a zero time-out. The status is kept, so later calls return it
// again.
int OtherWriter::WaitFor(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (m_pid > 0) {
        int status = 0;
        const pid_t pid = ::waitpid(m_pid, &status, WNOHANG);
        if (pid == m_pid) {
            m_pid = -1;
            m_status = Status(status);
        } else if (pid < 0 || std::chrono::steady_clock::now() >= end) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return m_pid > 0 ? -2 : m_status;
}
