/*
 * Loads a file through a single descriptor: open, check kind and size with fstat, then read to the
 * end. Only a failed open returns early; every later fault is put in the result and falls through
 * to the one close at the bottom.
 */
#include "util/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

CReadResult Fault(EReadFault eFault, int nErrno, std::string strReason) {
    return {eFault, nErrno, std::move(strReason)};
}

}  // namespace

const char* FileKind(unsigned nMode) {
    if (S_ISREG(nMode)) return "a regular file";
    if (S_ISDIR(nMode)) return "a folder";
    if (S_ISFIFO(nMode)) return "a FIFO";
    if (S_ISSOCK(nMode)) return "a socket";
    if (S_ISLNK(nMode)) return "a symbolic link";
    if (S_ISCHR(nMode) || S_ISBLK(nMode)) return "a device";
    return "no ordinary file";
}

CReadResult ReadRegularFile(const std::string& strPath, size_t nMaxBytes, std::string& strData) {
    strData.clear();
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer for ever. It changes
    // nothing for the regular file that is read below.
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because building the message may change errno. Only ENOENT counts as
        // missing; a refused permission, for instance, is kUnreadable.
        const int nErrno = errno;
        return Fault(nErrno == ENOENT ? EReadFault::kMissing : EReadFault::kUnreadable, nErrno,
                     std::string("cannot open: ") + std::strerror(nErrno));
    }
    struct stat info {};
    CReadResult result;
    if (::fstat(fd, &info) != 0) {
        result = Fault(EReadFault::kUnreadable, errno,
                       std::string("cannot read: ") + std::strerror(errno));
    } else if (!S_ISREG(info.st_mode)) {
        result = Fault(EReadFault::kNotRegular, 0,
                       std::string("not a regular file (") + FileKind(info.st_mode) + ")");
    } else if (static_cast<unsigned long long>(info.st_size) > nMaxBytes) {
        result = Fault(EReadFault::kTooLarge, 0,
                       "larger than " + std::to_string(nMaxBytes) + " bytes (" +
                           std::to_string(static_cast<long long>(info.st_size)) + " bytes)");
    } else {
        // One byte more than allowed tells a file that grew while it was read.
        strData.resize(static_cast<size_t>(info.st_size) + 1);
        size_t nDone = 0;
        // A 10-byte file gets an 11-byte buffer: one read may bring 10 bytes, and the next returns
        // 0 and ends the loop with room to spare. Short reads just go round again.
        while (nDone < strData.size()) {
            const ssize_t n = ::read(fd, strData.data() + nDone, strData.size() - nDone);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = Fault(EReadFault::kUnreadable, errno,
                               std::string("cannot read: ") + std::strerror(errno));
                break;
            }
            if (n == 0) break;
            nDone += static_cast<size_t>(n);
            if (nDone > nMaxBytes) {
                result = Fault(EReadFault::kTooLarge, 0,
                               "larger than " + std::to_string(nMaxBytes) + " bytes");
                break;
            }
            // A full buffer without an end of file means more than fstat reported. Here nDone is
            // at least 1 and at most nMaxBytes, so the new size is always larger, yet never beyond
            // the one byte that proves the limit broken.
            if (nDone == strData.size()) strData.resize(std::min(nDone * 2, nMaxBytes + 1));
        }
        // Cuts the spare room off, also when the file shrank meanwhile; after a fault the partial
        // data is dropped.
        strData.resize(result ? nDone : 0);
    }
    ::close(fd);
    return result;
}
