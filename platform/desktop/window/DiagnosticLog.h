#pragma once
// DiagnosticLog: where the application's diagnostic lines go on the desktop. A person at
// the terminal sees only what is meant for them; the exchanges, the device data and the
// rest are appended to a log file: TOLVEX_LOG_FILE, or tolvex.log in the data folder.
#include <cstdint>
#include <filesystem>
#include <string>

namespace desktop {

// The log file the lines go to unless --verbose.
std::filesystem::path DiagnosticLogFile();

// A log that has reached this size at start moves aside to FILE.1 (replacing the one there),
// so runs of the installed application do not fill the disk.
inline constexpr std::uintmax_t kDiagnosticLogLimit = 1 << 20;

// Sends every diagnostic line to `file`, appended (its folder made, private, when missing);
// false with the reason, and the lines stay on standard error.
bool SendDiagnosticsTo(const std::filesystem::path& file, std::string& error);

}  // namespace desktop
