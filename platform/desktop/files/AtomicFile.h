#pragma once
// Writes a whole file so that a reader sees the old content or the new, never a part:
// the bytes go to a fresh temporary file in the target's folder, which is then renamed
// over the target. The temporary is created exclusively and the rename replaces a
// symbolic link at the target instead of writing through it.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace desktop {

// Writes data as file (mode 0644); on failure the target is untouched and no temporary
// file is left behind.
std::error_code WriteFileAtomically(const std::filesystem::path& file, std::string_view data);

}  // namespace desktop
