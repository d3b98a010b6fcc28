/*
 * Writes the actual picture, then the expected one, then a diff drawn from both; the first failure
 * skips the rest but leaves earlier files in place.
 */
#include "platform/desktop/baseline/MismatchFiles.h"

#include "platform/desktop/baseline/DiffPicture.h"

namespace baseline {

bool WriteMismatch(const image::Image& actual, const image::Image& expected,
                   const CompareOptions& options, const MismatchFiles& files, std::string& error) {
    return actual.WritePng(files.actual, error) && expected.WritePng(files.expected, error) &&
           DrawDiff(actual.Surface(), expected.Surface(), options).WritePng(files.diff, error);
}

}  // namespace baseline
