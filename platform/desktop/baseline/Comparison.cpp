#include "platform/desktop/baseline/Comparison.h"

#include "platform/desktop/baseline/DifferenceScan.h"

namespace baseline {

Comparison Compare(cairo_surface_t* actual, cairo_surface_t* expected,
                   const CompareOptions& options) {
    Comparison result;
    const int width = cairo_image_surface_get_width(actual);
    const int height = cairo_image_surface_get_height(actual);
    const int expectedWidth = cairo_image_surface_get_width(expected);
    const int expectedHeight = cairo_image_surface_get_height(expected);
    if (width != expectedWidth || height != expectedHeight) {
        result.error = "the picture is " + std::to_string(width) + "x" + std::to_string(height) +
                       ", the expected one " + std::to_string(expectedWidth) + "x" +
                       std::to_string(expectedHeight);
        return result;
    }
    result.sizesMatch = true;
    const DifferenceScan scan(actual, expected, options);
    scan.ForEachDifference([&result](int, int, PixelVerdict verdict) {
        ++(verdict == PixelVerdict::kChanged ? result.differing : result.antiAliased);
    });
    result.compared = int64_t{width} * height - scan.Masks().CoveredPixels();
    result.share = result.compared > 0 ? double(result.differing) / result.compared : 0;
    result.passed = result.share <= options.tolerance;
    return result;
}

}  // namespace baseline
