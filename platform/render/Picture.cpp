#include "platform/render/Picture.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

bool AllOpaque(cairo_surface_t* surface) {
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24) return true;
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return false;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x)
            if ((row[x] >> 24) != 0xFF) return false;
    }
    return true;
}

}  // namespace

Picture::Picture(cairo_surface_t* decoded)
    : m_pSurface(decoded),
      m_nWidth(cairo_image_surface_get_width(decoded)),
      m_nHeight(cairo_image_surface_get_height(decoded)),
      m_bOpaque(AllOpaque(decoded)) {}

Picture::~Picture() {
    for (const Scaled& scaled : m_vtScaled) cairo_surface_destroy(scaled.surface);
    cairo_surface_destroy(m_pSurface);
}

cairo_surface_t* Picture::ScaledTo(double width, double height, double x, double y) {
    ++m_nUses;
    if (width == m_nWidth && height == m_nHeight && x == 0 && y == 0) return m_pSurface;
    for (Scaled& scaled : m_vtScaled) {
        if (scaled.width == width && scaled.height == height && scaled.x == x && scaled.y == y) {
            scaled.used = m_nUses;
            return scaled.surface;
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
    cairo_set_source_surface(cr, m_pSurface, 0, 0);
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
        cairo_surface_destroy(oldest->surface);
        m_vtScaled.erase(oldest);
    }
    m_vtScaled.push_back({width, height, x, y, surface, m_nUses});
    return surface;
}

}  // namespace render
