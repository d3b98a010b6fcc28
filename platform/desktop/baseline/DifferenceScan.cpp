#include "platform/desktop/baseline/DifferenceScan.h"

#include <algorithm>
#include <cstdlib>

namespace baseline {

namespace {

// The squared YIQ distance of black and white with the weights below.
constexpr double kLargestDistance = 35215;

int Channel(uint32_t pixel, int index) {
    return static_cast<int>((pixel >> (16 - 8 * index)) & 0xFF);  // 0 red, 1 green, 2 blue
}

// Perceptual distance of two colours: differences in luma weigh most, then the two
// chroma axes (YIQ weights after Kotsarenko and Ramos).
double YiqDistance(uint32_t a, uint32_t b) {
    const double r = Channel(a, 0) - Channel(b, 0);
    const double g = Channel(a, 1) - Channel(b, 1);
    const double bl = Channel(a, 2) - Channel(b, 2);
    const double y = r * 0.29889531 + g * 0.58662247 + bl * 0.11448223;
    const double i = r * 0.59597799 - g * 0.27417610 - bl * 0.32180189;
    const double q = r * 0.21147017 - g * 0.52261711 + bl * 0.31114694;
    return 0.5053 * y * y + 0.299 * i * i + 0.1957 * q * q;
}

int Luma(uint32_t pixel) {
    return 299 * Channel(pixel, 0) + 587 * Channel(pixel, 1) + 114 * Channel(pixel, 2);
}

// The pixel has a darker and a brighter neighbour: it lies on an edge.
bool IsOnEdge(const PixelRows& rows, int x, int y) {
    const int luma = Luma(rows.At(x, y));
    bool darker = false, brighter = false;
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, rows.height - 1); ++ny)
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, rows.width - 1); ++nx) {
            const int other = Luma(rows.At(nx, ny));
            darker |= other < luma;
            brighter |= other > luma;
        }
    return darker && brighter;
}

}  // namespace

PixelRows::PixelRows(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    data = cairo_image_surface_get_data(surface);
    stride = cairo_image_surface_get_stride(surface);
    width = cairo_image_surface_get_width(surface);
    height = cairo_image_surface_get_height(surface);
}

DifferenceScan::DifferenceScan(cairo_surface_t* actual, cairo_surface_t* expected,
                               const CompareOptions& options)
    : m_actual(actual),
      m_expected(expected),
      m_masks(options.masks, m_actual.width, m_actual.height),
      m_maxDistance(kLargestDistance * options.threshold * options.threshold) {}

PixelVerdict DifferenceScan::Judge(int x, int y) const {
    if (YiqDistance(m_actual.At(x, y), m_expected.At(x, y)) <= m_maxDistance)
        return PixelVerdict::kSame;
    return IsAntiAliasing(x, y) ? PixelVerdict::kAntiAliased : PixelVerdict::kChanged;
}

bool DifferenceScan::IsAntiAliasing(int x, int y) const {
    const uint32_t a = m_actual.At(x, y), e = m_expected.At(x, y);
    int change = 0;
    for (int c = 0; c < 3; ++c) change = std::max(change, std::abs(Channel(a, c) - Channel(e, c)));
    // No neighbourhood spans more than 255: a change this large is never anti-aliasing.
    if (change >= kAntiAliasShare * 255) return false;
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    for (const PixelRows* rows : {&m_actual, &m_expected})
        for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, rows->height - 1); ++ny)
            for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, rows->width - 1); ++nx)
                for (int c = 0; c < 3; ++c) {
                    const int v = Channel(rows->At(nx, ny), c);
                    low[c] = std::min(low[c], v);
                    high[c] = std::max(high[c], v);
                }
    int range = 0;
    for (int c = 0; c < 3; ++c) range = std::max(range, high[c] - low[c]);
    if (change >= kAntiAliasShare * range) return false;
    return IsOnEdge(m_actual, x, y) || IsOnEdge(m_expected, x, y);
}

}  // namespace baseline
