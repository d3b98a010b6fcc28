/*
 * Fills a temporary file and moves it into place; when a later step fails, the temporary is
 * removed and the error names the path and the reason.
 */
#include "platform/desktop/runner/ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace desktop {

bool WriteReportFile(const std::string& path, std::string_view content, std::string& error) {
    const std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // Beside the target, so both are on one filesystem: rename cannot move a file from one to
    // another.
    std::string temp = path + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    const int writeErrno = errno;
    // mkostemp creates the file with mode 0600; without fchmod other users could not read the
    // report.
    const bool whole = written == content.size() && fchmod(fd, 0644) == 0 && fsync(fd) == 0;
    // close comes first in the condition, so the descriptor is released even after a short write.
    if (close(fd) != 0 || !whole || std::rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(whole ? errno : writeErrno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace desktop
