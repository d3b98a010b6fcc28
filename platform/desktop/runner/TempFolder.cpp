/*
 * Gives a flow a private folder and clears away those left by runners that were killed. A file
 * lock tells the two apart, because the kernel drops an flock once the last descriptor sharing it
 * is closed, however the process ended. The constructor ends with either a path and a held lock or
 * an error and neither, and the clean-up touches only folders whose lock it could take itself.
 */
#include "platform/desktop/runner/TempFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace desktop {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTempPrefix = "tolvex-flow-";
constexpr const char* kTempLockName = ".lock";

std::string TempBase() {
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

// The folder's lock, locked; -1 with errno set when it cannot be had at once.
int TakeLock(const std::string& file, int flags) {
    // Does not follow a symbolic link in the lock's place, and close-on-exec keeps started
    // programs from holding the lock by accident.
    const int fd = open(file.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close may change errno, which the caller reads for its message.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

TempFolder::TempFolder() {
    std::string pattern = TempBase() + "/" + kTempPrefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) {
        m_error = "no temporary folder for the flow in " + TempBase() + ": " + std::strerror(errno);
        return;
    }
    // Locked under a name the clean-up does not look for, then renamed into place.
    const std::string made = pattern + "/" + kTempLockName + ".new";
    m_lockFd = TakeLock(made, O_WRONLY | O_CREAT | O_EXCL);
    if (m_lockFd < 0 || rename(made.c_str(), (pattern + "/" + kTempLockName).c_str()) != 0) {
        m_error = "no lock in the temporary folder " + pattern + ": " + std::strerror(errno);
        if (m_lockFd >= 0) close(m_lockFd);
        m_lockFd = -1;
        std::error_code ec;
        // A folder left here without its lock file would be passed over by every later clean-up.
        // m_path stays empty, so the destructor does not remove it again.
        fs::remove_all(pattern, ec);
        return;
    }
    m_path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The folder goes while the lock is still held; released first, another runner's clean-up
    // could start on the same folder.
    if (!m_path.empty()) fs::remove_all(m_path, ec);
    if (m_lockFd >= 0) close(m_lockFd);
}

int RemoveAbandonedTempFolders() {
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(TempBase(), ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kTempPrefix)) continue;
        struct stat info {};
        const std::string folder = entry.path().string();
        // lstat does not follow links, so a link with the right name is passed over, as is another
        // user's folder.
        if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
            continue;
        // Non-blocking, so that a FIFO under the lock's name cannot hang the open; TakeLock then
        // refuses it as no regular file.
        const int lock = TakeLock(folder + "/" + kTempLockName, O_RDONLY | O_NONBLOCK);
        if (lock < 0) continue;
        std::error_code removing;
        if (fs::remove_all(folder, removing) > 0) ++removed;
        close(lock);
    }
    return removed;
}

}  // namespace desktop
