#pragma once
// Writes a finished file in one step: the bytes go to a new temporary file beside the
// target, which is synced and renamed over it. A failed write (a full disk, say) leaves the
// target as it was, and a symbolic link at the target is replaced, never followed.
#include <string>
#include <string_view>

// False with "<file>: <reason>" in `error` when the file could not be written.
bool ReplaceFile(const std::string& file, std::string_view data, std::string& error);
