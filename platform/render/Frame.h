#pragma once
// One drawn picture of the screen: a 32-bit ARGB cairo image of a fixed pixel size, or the
// pixels of a window drawn into in place (32 bits, the top byte unused).
#include <cairo.h>

#include <cstdint>
#include <string>

namespace render {

class Frame {
public:
    Frame(int width, int height);
    // Over pixels someone else owns, rows `stride` bytes apart; they must outlive the frame.
    Frame(unsigned char* pixels, int width, int height, int stride);
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    cairo_surface_t* Surface() const { return m_surface; }

    // The pixel at (x, y) from the top-left, as 0xAARRGGBB with the colour not premultiplied;
    // 0 outside the frame.
    uint32_t Pixel(int x, int y) const;

    // Writes the frame as PNG, replacing the file whole (ReplaceFile); on failure returns false
    // and says why in `error`.
    bool WritePng(const std::string& file, std::string& error) const;

private:
    int m_width;
    int m_height;
    cairo_surface_t* m_surface;
};

}  // namespace render
