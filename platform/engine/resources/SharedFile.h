#pragma once
// The pieces for a file that several processes rewrite: a lock that serialises its
// writers, a temporary file of each writer's own to write the new content into, and the
// removal of temporaries that dead writers left.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// An exclusive advisory lock on a lock file, held for the object's lifetime. flock, not
// fcntl: its locks belong to the open file, so two holders in one process exclude each
// other too.
class FileLock {
public:
    // Creates the lock file (mode 0600) if missing and waits for the lock; on failure
    // Held() is false and errno says why.
    explicit FileLock(const std::string& file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Creates "FILE<mark>XXXXXX" beside file, a new name of mode 0600 that no other writer
// shares (O_EXCL), and opens it for writing. The descriptor, or -1 with errno set;
// temporary holds the name either way.
int CreateTemporary(const std::filesystem::path& file, std::string_view mark,
                    std::string& temporary);

// Removes every temporary of file made with that mark. Only for a holder of the writers'
// lock: no other writer is busy then, so any temporary left is a dead one's.
void RemoveTemporaries(const std::filesystem::path& file, std::string_view mark);

}  // namespace engine
