#pragma once
// Image: the one picture type of the desktop's drawing, screenshots, baselines and
// recordings: a cairo ARGB32 image surface of its own, read from and written to PNG; or the
// pixels of a window drawn into in place (32 bits, the top byte unused). Move-only.
#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace image {

class Image {
public:
    Image() = default;
    // A new image of the size (at least one pixel on a side), every pixel transparent black.
    Image(int width, int height);
    // Over pixels someone else owns, rows `stride` bytes apart; they must outlive the image.
    Image(unsigned char* pixels, int width, int height, int stride);
    ~Image();
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Reads a PNG, a regular file of at most 256 MiB whose header claims at most 16 384
    // pixels on a side (checked before anything is decoded); a picture without alpha
    // becomes an opaque ARGB32 one. On failure the image is empty and error says which
    // file and why: not a regular file, too large, not a PNG, or corrupt.
    static Image ReadPng(const std::filesystem::path& file, std::string& error);

    // Writes the image as PNG, replacing the file whole (ReplaceFile); on failure returns
    // false and says which file and why in `error`.
    bool WritePng(const std::filesystem::path& file, std::string& error) const;

    // Becomes a copy of `other`, an ARGB32 image of its own (not a window's pixels), reusing
    // its own pixels when the sizes match: a recording copies every frame it keeps.
    void CopyFrom(const Image& other);

    explicit operator bool() const { return m_surface != nullptr; }
    cairo_surface_t* Surface() const { return m_surface; }
    int Width() const;
    int Height() const;

    // The pixel at (x, y) from the top-left, as 0xAARRGGBB with the colour not premultiplied;
    // 0 outside the image.
    uint32_t Pixel(int x, int y) const;

private:
    explicit Image(cairo_surface_t* adopted) : m_surface(adopted) {}

    cairo_surface_t* m_surface = nullptr;
};

// Whether two images have the same size and every pixel alike, byte for byte.
bool SamePixels(const Image& a, const Image& b);

}  // namespace image
