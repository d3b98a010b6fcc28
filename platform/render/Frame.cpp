/*
 * Wraps a cairo image surface that is either allocated here or laid over a caller's pixels, and
 * reads it back as single colours or a PNG. The frame owns the surface in both cases, but not the
 * caller's pixels.
 */
#include "platform/render/Frame.h"

#include "util/ReplaceFile.h"

namespace render {

// A size of zero or less becomes 1, so 0 by -5 gives a 1 by 1 image.
Frame::Frame(int width, int height)
    : m_width(width > 0 ? width : 1),
      m_height(height > 0 ? height : 1),
      m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height)) {}

Frame::Frame(unsigned char* pixels, int width, int height, int stride)
    : m_width(width),
      m_height(height),
      m_surface(
          cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, width, height, stride)) {}

Frame::~Frame() {
    cairo_surface_destroy(m_surface);
}

uint32_t Frame::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    // Finishes cairo's pending drawing before the memory is read directly.
    cairo_surface_flush(m_surface);
    const unsigned char* row =
        cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
    uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    uint32_t a = p >> 24;
    // Fully transparent: there is no colour to recover, and the division below would be by zero.
    if (a == 0) return 0;
    // Adding half of the alpha rounds to nearest: a stored 64 at alpha 128 gives (16320 + 64) /
    // 128 = 128.
    auto unmultiply = [a](uint32_t c) { return (c * 255 + a / 2) / a; };
    return (a << 24) | (unmultiply((p >> 16) & 0xFF) << 16) | (unmultiply((p >> 8) & 0xFF) << 8) |
           unmultiply(p & 0xFF);
}

bool Frame::WritePng(const std::string& file, std::string& error) const {
    // Encoded in memory first, so the file is written in one step or not at all.
    std::string png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        m_surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            // Cairo hands over the PNG in pieces, so each is appended to what came before.
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = file + ": " + cairo_status_to_string(status);
        return false;
    }
    return ReplaceFile(file, png, error);
}

}  // namespace render
