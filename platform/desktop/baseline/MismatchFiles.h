#pragma once
// Writes what a reviewer needs beside a report when a screenshot does not match: the
// actual picture, the expected one and their diff picture.
#include <filesystem>
#include <string>

#include "platform/desktop/baseline/Comparison.h"
#include "platform/image/Image.h"

namespace baseline {

struct MismatchFiles {
    std::filesystem::path actual;
    std::filesystem::path expected;
    std::filesystem::path diff;
};

// Each file is written whole or not at all (temporary file and rename); on the first
// failure returns false and says which file and why in error.
bool WriteMismatch(const image::Image& actual, const image::Image& expected,
                   const CompareOptions& options, const MismatchFiles& files, std::string& error);

}  // namespace baseline
