#include "platform/desktop/runner/FileText.h"

#include "util/RegularFile.h"

namespace desktop {

namespace {

// Far more than an application's log or a screenshot of the largest screen.
constexpr size_t kMaxFileTextBytes = 256 * 1024 * 1024;

}  // namespace

std::string FileText(const std::filesystem::path& file) {
    std::string text;
    ReadRegularFile(file.string(), kMaxFileTextBytes, text);
    return text;
}

}  // namespace desktop
