#include "platform/desktop/runner/FileText.h"

#include <fstream>
#include <sstream>

namespace desktop {

std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace desktop
