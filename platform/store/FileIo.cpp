#include "platform/store/FileIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/engine/resources/AssetPaths.h"
#include "platform/engine/resources/SharedFile.h"

namespace store {

namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// Closes the descriptor on every path out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    // Closes now, reporting a failed close (the last chance to see a write error).
    std::error_code Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? std::error_code() : LastError();
    }

private:
    int m_fd;
};

// A rename or unlink is durable only once the folder holding it is synced.
void SyncFolderOf(const std::filesystem::path& file) {
    const auto folder = file.parent_path();
    FileDescriptor dir(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) ::fsync(dir.Get());
}

// A temporary of this writer's own: another writer, in this process or another, can
// neither truncate it nor have its bytes mixed into it.
std::error_code WriteTemporary(const std::filesystem::path& file, std::string_view data,
                               std::string& temporary) {
    FileDescriptor fd(engine::CreateTemporary(file, kTemporaryMark, temporary));
    if (fd.Get() < 0) {
        const auto error = LastError();
        temporary.clear();  // none was made
        return error;
    }
    for (size_t done = 0; done < data.size();) {
        const ssize_t n = ::write(fd.Get(), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return LastError();
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd.Get()) != 0) return LastError();
    return fd.Close();
}

}  // namespace

std::error_code MakePrivateFolder(const std::filesystem::path& folder) {
    // Every folder it makes is private, like the engine's data folder; one that exists
    // keeps its mode.
    if (!engine::AssetPaths::CreatePrivateFolder(folder)) return LastError();
    return std::error_code();
}

std::error_code ReadRegularFile(const std::filesystem::path& file, size_t maxSize,
                                std::string& data, struct stat& info) {
    // O_NONBLOCK: opening a FIFO put in the file's place would otherwise wait for a writer
    // for ever. It changes nothing for the regular file that is read below.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) return LastError();
    if (::fstat(fd.Get(), &info) != 0) return LastError();
    if (!S_ISREG(info.st_mode)) return std::make_error_code(std::errc::invalid_argument);
    if (static_cast<unsigned long long>(info.st_size) > maxSize)
        return std::make_error_code(std::errc::file_too_large);
    data.assign(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd.Get(), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return LastError();
        if (n == 0) break;  // shrank while reading: keep what is there
        done += static_cast<size_t>(n);
    }
    data.resize(done);
    return {};
}

std::string ReadProblem(std::error_code error) {
    return error == std::errc::invalid_argument ? "not a regular file" : error.message();
}

std::error_code WriteFileDurably(const std::filesystem::path& file, std::string_view data,
                                 Replace replace) {
    std::string temporary;
    std::error_code error = WriteTemporary(file, data, temporary);
    if (!error) {
        // link() never replaces an existing name, rename() always does.
        const int result = replace == Replace::kYes ? std::rename(temporary.c_str(), file.c_str())
                                                    : ::link(temporary.c_str(), file.c_str());
        if (result != 0) error = LastError();
    }
    if (!temporary.empty() && (error || replace == Replace::kNo)) ::unlink(temporary.c_str());
    if (!error) SyncFolderOf(file);
    return error;
}

void RemoveLeftovers(const std::filesystem::path& file) {
    engine::RemoveTemporaries(file, kTemporaryMark);
    // The one temporary name that earlier versions shared between writers.
    ::unlink((file.string() + ".tmp").c_str());
}

std::error_code RemoveDurably(const std::filesystem::path& file) {
    if (::unlink(file.c_str()) != 0) return errno == ENOENT ? std::error_code() : LastError();
    SyncFolderOf(file);
    return {};
}

}  // namespace store
