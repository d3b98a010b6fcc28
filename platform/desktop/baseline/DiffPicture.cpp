#include "platform/desktop/baseline/DiffPicture.h"

#include "platform/desktop/baseline/DifferenceScan.h"

namespace baseline {

namespace {

uint32_t Grey(int v, int blue) {
    return 0xFF000000u | uint32_t(v) << 16 | uint32_t(v) << 8 | uint32_t(blue);
}

// Light grey from the expected pixel's luma, so the layout stays recognisable but every
// colour of the marks stands out.
int Faded(uint32_t pixel) {
    const int luma = (299 * int((pixel >> 16) & 0xFF) + 587 * int((pixel >> 8) & 0xFF) +
                      114 * int(pixel & 0xFF)) /
                     1000;
    return 255 - (255 - luma) / 4;
}

}  // namespace

image::Image DrawDiff(cairo_surface_t* actual, cairo_surface_t* expected,
                      const CompareOptions& options) {
    const PixelRows from(expected);
    image::Image diff(from.width, from.height);
    cairo_surface_t* surface = diff.Surface();
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto pixel = [&](int x, int y) -> uint32_t& {
        return reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
    };
    const bool sameSize = cairo_image_surface_get_width(actual) == from.width &&
                          cairo_image_surface_get_height(actual) == from.height;
    const MaskArea masks(options.masks, from.width, from.height);
    for (int y = 0; y < from.height; ++y)
        for (int x = 0; x < from.width; ++x) {
            const int faded = Faded(from.At(x, y));
            if (!sameSize)
                pixel(x, y) = kDiffChanged;
            else if (!masks.Covers(x, y))
                pixel(x, y) = Grey(faded, faded);
            else
                pixel(x, y) = (x + y) % 8 < 2 ? kDiffHatch : Grey(faded * 3 / 4, 255);
        }
    if (sameSize)
        DifferenceScan(actual, expected, options)
            .ForEachDifference([&](int x, int y, PixelVerdict v) {
                if (v == PixelVerdict::kChanged) pixel(x, y) = kDiffChanged;
            });
    cairo_surface_mark_dirty(surface);
    return diff;
}

}  // namespace baseline
