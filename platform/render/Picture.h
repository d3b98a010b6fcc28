#pragma once
// Picture: one decoded PNG and its copies scaled to the sizes a frame draws it at. Scaling
// with a good filter is the dearest part of drawing a picture; done once per size, every
// later frame draws the picture by copying its pixels. Each copy knows the largest rectangle
// of its pixels that are all opaque: drawn there, the copy needs no blending and hides
// whatever lies below.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/render/PixelRect.h"

namespace render {

class Picture {
public:
    // The picture at one size: its pixels, and the largest rectangle of them (in the copy's
    // own pixels) that are all fully opaque, empty when there is none.
    struct Copy {
        cairo_surface_t* surface = nullptr;
        PixelRect opaque;
    };

    // Takes the decoded surface.
    explicit Picture(cairo_surface_t* decoded);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    cairo_surface_t* Surface() const { return m_original.surface; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    // Every pixel fully opaque.
    bool IsOpaque() const { return m_bOpaque; }

    // The picture stretched to width × height pixels (both positive), edges kept hard,
    // starting (x, y) into its first pixel (each from 0 to 1): drawn at a whole pixel, the
    // copy looks as the picture drawn there scaled would. Kept, with at most kScaledSizes
    // copies, the least recently used dropped first; the reference holds until the next call.
    // A list's rows take a copy each where the scale leaves them at different places within a
    // pixel: a frame's worth of them are kept.
    const Copy& ScaledTo(double width, double height, double x = 0, double y = 0);
    static constexpr size_t kScaledSizes = 8;

private:
    PixelRect OpaqueInCopy(cairo_surface_t* copy, double width, double height, double x,
                           double y) const;

    struct Scaled {
        double width, height, x, y;
        Copy copy;
        uint64_t used;
    };

    Copy m_original;
    int m_nWidth, m_nHeight;
    bool m_bOpaque;
    std::vector<Scaled> m_vtScaled;
    uint64_t m_nUses = 0;
};

}  // namespace render
