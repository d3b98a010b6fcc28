#include "platform/desktop/files/AtomicFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace desktop {

namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

std::error_code WriteAll(int fd, std::string_view data) {
    for (size_t done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return LastError();
        done += static_cast<size_t>(n);
    }
    return {};
}

}  // namespace

std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view data) {
    // A unique name beside the target: two writers never share a temporary, and mkstemp
    // creates it with O_EXCL, so a link planted under that name is not followed.
    std::string temporary = file.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return LastError();
    std::error_code error = WriteAll(fd, data);
    // Pictures and reports are for reading by others; mkstemp makes the file private.
    if (!error && ::fchmod(fd, 0644) != 0) error = LastError();
    if (!error && ::fsync(fd) != 0) error = LastError();
    if (::close(fd) != 0 && !error) error = LastError();
    if (!error && std::rename(temporary.c_str(), file.c_str()) != 0) error = LastError();
    if (error) ::unlink(temporary.c_str());
    return error;
}

}  // namespace desktop
