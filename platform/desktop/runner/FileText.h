#pragma once
// The whole of a file the runner reads back (a log, a picture, a flow): empty when it is
// missing, cannot be read, is no regular file (a FIFO in its place is never waited on) or
// is larger than 256 MiB, which every reader here takes as "nothing there".
#include <filesystem>
#include <string>

namespace desktop {

std::string FileText(const std::filesystem::path& file);

}  // namespace desktop
