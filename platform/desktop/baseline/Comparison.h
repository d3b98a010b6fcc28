#pragma once
// Compares a screenshot with its baseline the way a person would look at the two: a pixel
// differs when its colour is visibly different (a YIQ-weighted distance above a
// threshold) and the difference is not explained by anti-aliasing; boxes given as masks
// are left out. The result passes when the share of differing pixels is within the
// tolerance.
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace baseline {

// A box of pixels from the top-left corner of the picture.
struct MaskBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct CompareOptions {
    // Share of the compared pixels that may differ, 0 to 1.
    double tolerance = 0;
    // Colour distance, 0 to 1 of the largest one (black against white), up to which two
    // pixels look the same.
    double threshold = 0.1;
    // Left out of the comparison.
    std::vector<MaskBox> masks;
};

struct Comparison {
    bool sizesMatch = false;
    std::string error;        // what is wrong when the sizes differ
    int64_t differing = 0;    // pixels that look different
    int64_t antiAliased = 0;  // pixels that differ only as anti-aliasing does
    int64_t compared = 0;     // pixels outside the masks
    double share = 1;         // differing / compared
    bool passed = false;      // sizes match and share <= tolerance
};

// Both are ARGB32 image surfaces (premultiplied, as cairo keeps them).
Comparison Compare(cairo_surface_t* actual, cairo_surface_t* expected,
                   const CompareOptions& options = {});

}  // namespace baseline
