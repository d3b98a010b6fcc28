#include "platform/render/Picture.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

bool IsOpaquePixel(uint32_t pixel) {
    return (pixel >> 24) == 0xFF;
}

// The largest rectangle of fully opaque pixels: row by row, the height of the opaque run
// ending in each column, and the largest rectangle under that skyline.
PixelRect LargestOpaqueRect(cairo_surface_t* surface) {
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24) return {0, 0, width, height};
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return {};
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<int> run(static_cast<size_t>(width), 0);
    std::vector<int> rising;  // columns whose runs rise from left to right
    PixelRect best;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) run[x] = IsOpaquePixel(row[x]) ? run[x] + 1 : 0;
        rising.clear();
        for (int x = 0; x <= width; ++x) {
            const int h = x < width ? run[x] : 0;
            while (!rising.empty() && run[rising.back()] >= h) {
                const int top = run[rising.back()];
                rising.pop_back();
                const int left = rising.empty() ? 0 : rising.back() + 1;
                if (int64_t(top) * (x - left) > best.Area())
                    best = {left, y - top + 1, x - left, top};
            }
            rising.push_back(x);
        }
    }
    return best;
}

// Every pixel of the rectangle fully opaque.
bool AllOpaqueIn(cairo_surface_t* surface, const PixelRect& rect) {
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = rect.y; y < rect.Bottom(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        uint32_t all = 0xFFFFFFFF;
        for (int x = rect.x; x < rect.Right(); ++x) all &= row[x];
        if ((all >> 24) != 0xFF) return false;
    }
    return true;
}

// Pixels of a copy around the original's opaque rectangle that its filter may have blended
// with what lies outside it.
constexpr int kFilterReach = 3;

}  // namespace

Picture::Picture(cairo_surface_t* decoded)
    : m_original{decoded, LargestOpaqueRect(decoded)},
      m_nWidth(cairo_image_surface_get_width(decoded)),
      m_nHeight(cairo_image_surface_get_height(decoded)),
      m_bOpaque(m_original.opaque == PixelRect{0, 0, m_nWidth, m_nHeight}) {}

Picture::~Picture() {
    for (const Scaled& scaled : m_vtScaled) cairo_surface_destroy(scaled.copy.surface);
    cairo_surface_destroy(m_original.surface);
}

// The original's opaque rectangle where the copy puts it, less what its filter reaches over,
// when the copy's pixels there are indeed all opaque; else found in the copy's pixels.
PixelRect Picture::OpaqueInCopy(cairo_surface_t* copy, double width, double height, double x,
                                double y) const {
    const PixelRect copied{0, 0, cairo_image_surface_get_width(copy),
                           cairo_image_surface_get_height(copy)};
    if (cairo_image_surface_get_format(copy) == CAIRO_FORMAT_RGB24) return copied;
    const PixelRect& opaque = m_original.opaque;
    if (opaque.IsEmpty()) return {};
    const double sx = width / m_nWidth, sy = height / m_nHeight;
    const int left = static_cast<int>(std::ceil(x + opaque.x * sx)) + kFilterReach;
    const int top = static_cast<int>(std::ceil(y + opaque.y * sy)) + kFilterReach;
    const int right = static_cast<int>(std::floor(x + opaque.Right() * sx)) - kFilterReach;
    const int bottom = static_cast<int>(std::floor(y + opaque.Bottom() * sy)) - kFilterReach;
    const PixelRect candidate =
        PixelRect{left, top, right - left, bottom - top}.Intersection(copied);
    if (!candidate.IsEmpty() && AllOpaqueIn(copy, candidate)) return candidate;
    return LargestOpaqueRect(copy);
}

const Picture::Copy& Picture::ScaledTo(double width, double height, double x, double y) {
    ++m_nUses;
    if (width == m_nWidth && height == m_nHeight && x == 0 && y == 0) return m_original;
    for (Scaled& scaled : m_vtScaled) {
        if (scaled.width == width && scaled.height == height && scaled.x == x && scaled.y == y) {
            scaled.used = m_nUses;
            return scaled.copy;
        }
    }
    // Edge pixels the picture covers in part keep their coverage, as drawn in place; opaque
    // only when every pixel is covered whole.
    const bool whole =
        x == 0 && y == 0 && width == std::floor(width) && height == std::floor(height);
    cairo_surface_t* surface = cairo_image_surface_create(
        m_bOpaque && whole ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
        static_cast<int>(std::ceil(x + width)), static_cast<int>(std::ceil(y + height)));
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, x, y);
    cairo_scale(cr, width / m_nWidth, height / m_nHeight);
    cairo_set_source_surface(cr, m_original.surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Padded, so a stretched picture keeps hard edges instead of fading out.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, 0, 0, m_nWidth, m_nHeight);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (m_vtScaled.size() >= kScaledSizes) {
        auto oldest =
            std::min_element(m_vtScaled.begin(), m_vtScaled.end(),
                             [](const Scaled& l, const Scaled& r) { return l.used < r.used; });
        cairo_surface_destroy(oldest->copy.surface);
        m_vtScaled.erase(oldest);
    }
    m_vtScaled.push_back(
        {width, height, x, y, {surface, OpaqueInCopy(surface, width, height, x, y)}, m_nUses});
    return m_vtScaled.back().copy;
}

}  // namespace render
