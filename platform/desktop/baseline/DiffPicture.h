#pragma once
// The picture a reviewer looks at when a screenshot does not match its baseline: a
// faded, grey copy of the expected picture with the differing pixels in magenta and
// the masks (what was not checked) tinted blue with diagonal hatching.
#include <cairo.h>

#include <cstdint>

#include "platform/desktop/baseline/Comparison.h"
#include "platform/image/Image.h"

namespace baseline {

inline constexpr uint32_t kDiffChanged = 0xFFFF00FF;
inline constexpr uint32_t kDiffHatch = 0xFF3060C0;

// At the expected picture's size. When the sizes differ nothing could be compared and
// every pixel is drawn as changed.
image::Image DrawDiff(cairo_surface_t* actual, cairo_surface_t* expected,
                      const CompareOptions& options);

}  // namespace baseline
