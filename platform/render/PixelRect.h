/*
 * Integer rectangle arithmetic for the renderer's pixel boxes, in which right and bottom edges are
 * exclusive and a width or height of zero or less means empty.
 */
#pragma once
// PixelRect: a rectangle of whole pixels in a frame, from its top-left corner.
#include <algorithm>
#include <cstdint>

namespace render {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    // Widened before multiplying, as 65536 × 65536 overflows a 32-bit int.
    int64_t Area() const { return IsEmpty() ? 0 : int64_t(width) * height; }
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool Intersects(const PixelRect& o) const {
        // Strict comparisons: boxes that only share an edge, such as x 0 to 10 and 10 to 20, do
        // not intersect.
        return !IsEmpty() && !o.IsEmpty() && x < o.Right() && o.x < Right() && y < o.Bottom() &&
               o.y < Bottom();
    }
    PixelRect Intersection(const PixelRect& o) const {
        const int left = std::max(x, o.x), top = std::max(y, o.y);
        const int right = std::min(Right(), o.Right()), bottom = std::min(Bottom(), o.Bottom());
        if (right <= left || bottom <= top) return {};
        return {left, top, right - left, bottom - top};
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    PixelRect Union(const PixelRect& o) const {
        // Otherwise a default rectangle would stretch {50, 50, 10, 10} to {0, 0, 60, 60}.
        if (IsEmpty()) return o;
        if (o.IsEmpty()) return *this;
        const int left = std::min(x, o.x), top = std::min(y, o.y);
        return {left, top, std::max(Right(), o.Right()) - left,
                std::max(Bottom(), o.Bottom()) - top};
    }
    // Compares the fields, so empty rectangles at different positions are unequal.
    bool operator==(const PixelRect&) const = default;
};

}  // namespace render
