#pragma once
// DiagnosticLog: where the application's diagnostic lines go on the desktop. A person at
// the terminal sees only what is meant for them; the exchanges, the device data and the
// rest are appended to a log file: TOLVEX_LOG_FILE, or tolvex.log in the data folder.
#include <filesystem>
#include <string>

namespace desktop {

// The log file the lines go to unless --verbose.
std::filesystem::path DiagnosticLogFile();

// Sends every diagnostic line to `file`, appended (its folder made, private, when missing);
// false with the reason, and the lines stay on standard error.
bool SendDiagnosticsTo(const std::filesystem::path& file, std::string& error);

}  // namespace desktop
