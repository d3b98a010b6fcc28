#pragma once
// The file operations of the credential store: private folders and files, bounded reads
// that never follow a symbolic link, and durable writes (temporary file, fsync, rename,
// fsync of the folder) so that a crash leaves the old or the new content, never a mix.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace store {

// The temporary file a write goes through; a crashed writer may leave it behind.
inline constexpr std::string_view kTemporarySuffix = ".tmp";

// Creates folder (and missing parents) and gives a folder it created mode 0700.
std::error_code MakePrivateFolder(const std::filesystem::path& folder);

// Reads a regular file of at most maxSize bytes into data and its status into info.
// ENOENT when missing, EINVAL when not a regular file, EFBIG when larger than maxSize.
std::error_code ReadRegularFile(const std::filesystem::path& file, size_t maxSize,
                                std::string& data, struct stat& info);

enum class Replace { kYes, kNo };

// Writes data to file with mode 0600 through its temporary file. With Replace::kNo an
// existing file is kept and EEXIST returned, so two writers cannot overwrite each other.
std::error_code WriteFileDurably(const std::filesystem::path& file, std::string_view data,
                                 Replace replace);

// Removes file if present; success when it is gone afterwards.
std::error_code RemoveDurably(const std::filesystem::path& file);

}  // namespace store
