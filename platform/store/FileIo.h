#pragma once
// The file operations of the credential store: private folders and files, bounded reads
// that never follow a symbolic link, and durable writes (a writer's own temporary file,
// fsync, rename or link, fsync of the folder) so that a crash or a second writer leaves
// the old or the new content, never a mix.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace store {

// Each write goes through a temporary file of its own, "<file>.tmp-" and six random
// letters or digits; a crashed writer may leave it behind.
inline constexpr std::string_view kTemporaryMark = ".tmp-";
inline constexpr size_t kTemporaryNameExtra = kTemporaryMark.size() + 6;

// Creates folder (and missing parents) and gives a folder it created mode 0700.
std::error_code MakePrivateFolder(const std::filesystem::path& folder);

// Reads a regular file of at most maxSize bytes into data and its status into info,
// without waiting on whatever else may stand in its place (a FIFO, a device).
// ENOENT when missing, EINVAL when not a regular file, EFBIG when larger than maxSize.
std::error_code ReadRegularFile(const std::filesystem::path& file, size_t maxSize,
                                std::string& data, struct stat& info);
// What a failure of ReadRegularFile means, for the log.
std::string ReadProblem(std::error_code error);

enum class Replace { kYes, kNo };

// Writes data to file with mode 0600 through its temporary file. With Replace::kNo an
// existing file is kept and EEXIST returned, so two writers cannot overwrite each other.
std::error_code WriteFileDurably(const std::filesystem::path& file, std::string_view data,
                                 Replace replace);

// Removes the temporaries of file that crashed writers left. Only under the lock of the
// file's writers, when none of them is busy.
void RemoveLeftovers(const std::filesystem::path& file);

// Removes file if present; success when it is gone afterwards.
std::error_code RemoveDurably(const std::filesystem::path& file);

}  // namespace store
