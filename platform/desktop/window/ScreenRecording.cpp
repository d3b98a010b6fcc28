#include "platform/desktop/window/ScreenRecording.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "util/AppClock.h"
#include "util/RegularFile.h"

namespace desktop {

namespace fs = std::filesystem;

std::unique_ptr<ScreenRecording> ScreenRecording::Start(const std::string& file,
                                                        std::string& error) {
    const fs::path path(file);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        error = "cannot write " + file + ": " + ec.message();
        return nullptr;
    }
    // The file is renamed over whatever FILE names: a folder would refuse it only at the
    // end, and a device or a FIFO must never be replaced. A link is replaced, not followed.
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        error = "cannot write " + file + ": not a regular file (" + FileKind(info.st_mode) + ")";
        return nullptr;
    }
    // The recorder writes a temporary file beside FILE and renames it: try exactly that.
    std::string probe = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        error = "cannot write " + file + ": " + std::strerror(errno);
        return nullptr;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return std::make_unique<ScreenRecording>(file);
}

namespace {

record::RecordOptions OptionsForTheClock() {
    record::RecordOptions options;
    options.waitWhenBehind = CAppClock::Get().GetKind() == EClockKind::Virtual;
    return options;
}

}  // namespace

ScreenRecording::ScreenRecording(std::string file)
    : m_file(file), m_recorder(std::move(file), OptionsForTheClock()) {}

double ScreenRecording::Timeline(double at) {
    if (m_lastAt) m_timeline += std::clamp(at - *m_lastAt, 0.0, kLongestStill);
    m_lastAt = at;
    return m_timeline;
}

void ScreenRecording::AddFrame(const image::Image& frame, double at) {
    m_recorder.AddFrame(frame, Timeline(at));
}

bool ScreenRecording::Finish(double at, std::string& error) {
    return m_recorder.Finish(Timeline(at), error);
}

}  // namespace desktop
