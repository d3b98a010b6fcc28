/*
 * Chooses the log file, moves one that has grown too large aside, opens it for appending and
 * points the platform log at it; the sink is set last, so a failure on the way leaves the previous
 * one in place.
 */
#include "platform/desktop/window/DiagnosticLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/engine/resources/AssetPaths.h"
#include "platform/log/PlatformLog.h"

namespace desktop {

std::filesystem::path DiagnosticLogFile() {
    if (const char* file = std::getenv("TOLVEX_LOG_FILE"); file && *file) return file;
    return engine::AssetPaths().GetWritablePath() / "tolvex.log";
}

bool SendDiagnosticsTo(const std::filesystem::path& file, std::string& error) {
    const std::filesystem::path folder = file.parent_path();
    if (!folder.empty() && !engine::AssetPaths::CreatePrivateFolder(folder)) {
        error = "cannot make " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    // On failure file_size returns the largest value, which passes the comparison, so `ec` must be
    // tested after it. A failed rename is ignored and the old file is appended to.
    if (std::filesystem::file_size(file, ec) >= kDiagnosticLogLimit && !ec)
        std::filesystem::rename(file, file.string() + ".1", ec);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // Never closed: a detached worker may log while the process ends.
    std::FILE* log = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (!log) {
        if (fd >= 0) ::close(fd);
        error = "cannot write " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    SetPlatformLogSink([log](std::string_view line) {
        // A string_view has no terminating null, so its length goes in as the precision.
        std::fprintf(log, "%.*s\n", static_cast<int>(line.size()), line.data());
        std::fflush(log);
    });
    return true;
}

}  // namespace desktop
