#pragma once
// Picture: owns one cairo ARGB32 image surface, read from or written to PNG. Screenshots
// and baselines are compared as such pictures.
#include <cairo.h>

#include <filesystem>
#include <string>

namespace baseline {

class Picture {
public:
    Picture() = default;
    // A new picture of the size, every pixel transparent black.
    Picture(int width, int height);
    ~Picture();
    Picture(Picture&& other) noexcept;
    Picture& operator=(Picture&& other) noexcept;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Reads a PNG, a regular file of at most 256 MiB whose header claims at most 16 384
    // pixels on a side (checked before anything is decoded); a picture without alpha
    // becomes an opaque ARGB32 one. On failure the picture is empty and error says which
    // file and why: not a regular file, too large, not a PNG, or corrupt.
    static Picture ReadPng(const std::filesystem::path& file, std::string& error);

    explicit operator bool() const { return m_surface != nullptr; }
    cairo_surface_t* Surface() const { return m_surface; }
    int Width() const;
    int Height() const;

private:
    explicit Picture(cairo_surface_t* adopted) : m_surface(adopted) {}

    cairo_surface_t* m_surface = nullptr;
};

// Writes an image surface as PNG through a temporary file and a rename; on failure says
// which file and why in error.
bool WritePng(cairo_surface_t* surface, const std::filesystem::path& file, std::string& error);

// Whether two pictures have the same size and every pixel alike, byte for byte.
bool SamePixels(const Picture& a, const Picture& b);

}  // namespace baseline
