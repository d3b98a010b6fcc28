#include "util/ReplaceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// A temporary file of its own beside `target`: created exclusively, so neither a file nor a
// link planted under that name is written through. -1 with errno set when none opens.
int OpenTemporary(const std::filesystem::path& target, std::string& temporary) {
    static std::atomic<unsigned> s_nSerial{0};
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = (folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) +
                               "-" + std::to_string(s_nSerial++) + ".tmp"))
                        .string();
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool WriteAll(int fd, std::string_view data) {
    for (size_t done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool ReplaceFile(const std::string& file, std::string_view data, std::string& error) {
    std::string temporary;
    const int fd = OpenTemporary(file, temporary);
    if (fd < 0) {
        error = file + ": " + std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    int problem = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        problem = errno;
    }
    // rename() replaces whatever the name holds, a symbolic link included, by the new file.
    if (ok && std::rename(temporary.c_str(), file.c_str()) != 0) {
        ok = false;
        problem = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        error = file + ": " + std::strerror(problem);
    }
    return ok;
}
