#pragma once
// Picture: one decoded PNG and its copies scaled to the sizes a frame draws it at. Scaling
// with a good filter is the dearest part of drawing a picture; done once per size, every
// later frame draws the picture by copying its pixels.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

class Picture {
public:
    // Takes the decoded surface.
    explicit Picture(cairo_surface_t* decoded);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    cairo_surface_t* Surface() const { return m_pSurface; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    // Every pixel fully opaque.
    bool IsOpaque() const { return m_bOpaque; }

    // The picture stretched to width × height pixels (both positive), edges kept hard,
    // starting (x, y) into its first pixel (each from 0 to 1): drawn at a whole pixel, the
    // copy looks as the picture drawn there scaled would. Kept, with at most kScaledSizes
    // copies, the least recently used dropped first.
    cairo_surface_t* ScaledTo(double width, double height, double x = 0, double y = 0);
    static constexpr size_t kScaledSizes = 2;

private:
    struct Scaled {
        double width, height, x, y;
        cairo_surface_t* surface;
        uint64_t used;
    };

    cairo_surface_t* m_pSurface;
    int m_nWidth, m_nHeight;
    bool m_bOpaque;
    std::vector<Scaled> m_vtScaled;
    uint64_t m_nUses = 0;
};

}  // namespace render
