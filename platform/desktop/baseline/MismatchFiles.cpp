#include "platform/desktop/baseline/MismatchFiles.h"

#include "platform/desktop/baseline/DiffPicture.h"
#include "platform/desktop/baseline/Picture.h"

namespace baseline {

bool WriteMismatch(cairo_surface_t* actual, cairo_surface_t* expected,
                   const CompareOptions& options, const MismatchFiles& files, std::string& error) {
    return WritePng(actual, files.actual, error) && WritePng(expected, files.expected, error) &&
           WritePng(DrawDiff(actual, expected, options).Surface(), files.diff, error);
}

}  // namespace baseline
