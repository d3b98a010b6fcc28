#pragma once
// A report file written whole or not at all: a temporary file beside the target, then a
// rename over it, so a reader never sees half a report and a link at the target is
// replaced rather than followed.
#include <string>
#include <string_view>

namespace desktop {

bool WriteReportFile(const std::string& path, std::string_view content, std::string& error);

}  // namespace desktop
