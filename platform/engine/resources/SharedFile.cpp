/*
 * Serialises processes that rewrite one file and gives each writer a temporary name of its own. A
 * FileLock keeps its descriptor open for as long as it holds the lock, and closing it lets the
 * lock go. CreateTemporary and IsTemporaryName share kRandomPart, so the cleanup matches names of
 * exactly the length that creation makes.
 */
#include "platform/engine/resources/SharedFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace engine {

namespace {

constexpr size_t kRandomPart = 6;

// Exactly what CreateTemporary makes: the prefix and six letters or digits, so that a file
// whose name merely begins like a temporary is never taken for one.
bool IsTemporaryName(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + kRandomPart || !name.starts_with(prefix)) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z'))
            return false;
    }
    return true;
}

}  // namespace

FileLock::FileLock(const std::string& file)
    : m_fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (m_fd < 0) return;
    int result;
    // A signal can break off the wait with EINTR, so the call is repeated until it succeeds or
    // fails for another reason.
    while ((result = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        // close may overwrite errno, so the cause of the failed flock is carried across it for the
        // caller.
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        errno = error;
    }
}

FileLock::~FileLock() {
    if (m_fd >= 0) ::close(m_fd);
}

int CreateTemporary(const std::filesystem::path& file, std::string_view mark,
                    std::string& temporary) {
    // mkostemp replaces the X's in this buffer, which is how the caller learns the real name.
    temporary = file.string() + std::string(mark) + std::string(kRandomPart, 'X');
    return ::mkostemp(temporary.data(), O_CLOEXEC);  // O_CREAT | O_EXCL, mode 0600
}

void RemoveTemporaries(const std::filesystem::path& file, std::string_view mark) {
    const auto folder =
        file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    const std::string prefix = file.filename().string() + std::string(mark);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (IsTemporaryName(entry.path().filename().string(), prefix))
            std::filesystem::remove(entry.path(), error);
}

}  // namespace engine
