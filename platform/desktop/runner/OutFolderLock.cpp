/*
 * Keeps two runners out of one output folder by holding flock on a file inside it. Take leaves the
 * locked descriptor in m_fd, and the destructor closes it, which lets the lock go. The lock lies
 * on the open file, not on its existence, so a lock file left behind blocks nobody.
 */
#include "platform/desktop/runner/OutFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace desktop {

namespace fs = std::filesystem;

namespace {

constexpr const char* kOutLockName = ".tolvex-test.lock";
constexpr size_t kHolderMax = 4096;

// "pid N, in FOLDER": who holds the lock, as it wrote itself in.
std::string Holder() {
    std::error_code ec;
    return "pid " + std::to_string(getpid()) + ", in " + fs::current_path(ec).string();
}

std::string ReadHolder(int fd) {
    char text[kHolderMax];
    // Nothing read can mean that the holder has the lock but has not written its note yet.
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, got > 0 ? static_cast<size_t>(got) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) holder.pop_back();
    return holder.empty() ? "one that has not said which yet" : holder;
}

}  // namespace

OutFolderLock::~OutFolderLock() {
    if (m_fd >= 0) close(m_fd);
}

bool OutFolderLock::Take(const std::string& folder, std::string& error) {
    std::error_code ec;
    // A failure here is not checked because the open below then fails and reports it.
    fs::create_directories(folder, ec);
    const std::string file = (fs::path(folder) / kOutLockName).string();
    // O_CLOEXEC keeps started programs from holding the lock on, and O_NONBLOCK keeps open from
    // waiting on a pipe.
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = file + ": cannot be used as the folder's lock: " +
                (fd < 0 ? std::strerror(errno) : "not a regular file");
        if (fd >= 0) close(fd);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since ReadHolder may change errno.
        const int why = errno;
        error = why == EWOULDBLOCK ? folder + " is in use by another runner (" + ReadHolder(fd) +
                                         "); wait for it to end or choose another --out"
                                   : file + ": cannot be locked: " + std::strerror(why);
        close(fd);
        return false;
    }
    // Without the note (a full disk) the lock still holds; the other runner only says less.
    const std::string holder = Holder() + "\n";
    // Emptied first, so a shorter note leaves no tail of an older one.
    [[maybe_unused]] const bool noted =
        ftruncate(fd, 0) == 0 && pwrite(fd, holder.data(), holder.size(), 0) > 0;
    m_fd = fd;
    return true;
}

}  // namespace desktop
