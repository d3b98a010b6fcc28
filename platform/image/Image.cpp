/*
 * Holds a picture in a cairo surface that the Image owns, and moves it between memory and PNG
 * files. ReadPng loads the file whole, checks the size in its header, has cairo decode from memory
 * and passes the result through AsArgb32, so pictures read from disk share one pixel format.
 * WritePng goes the other way, encoding to memory before the file is touched. Code that goes at
 * the pixels directly flushes the surface first, so that pending cairo drawing is in them.
 */
#include "platform/image/Image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "util/RegularFile.h"
#include "util/ReplaceFile.h"

namespace image {

namespace {

// Far beyond any screen's picture: 16 384 on a side is 1 GiB of pixels once decoded.
constexpr int kMaxPngSide = 16384;
constexpr size_t kMaxPngBytes = 256 * 1024 * 1024;

struct PngStream {
    const std::string& bytes;
    size_t at;
};

// Reads four bytes, highest first: 00 00 01 2C gives 300. The caller must make sure that all four
// lie within the string. The cast through unsigned char keeps bytes of 0x80 and up from turning
// negative and filling the upper bits.
uint32_t BigEndian(const std::string& bytes, size_t at) {
    const auto byte = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i]));
    };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// The width and height of the picture header (the first chunk, IHDR); "" when they read,
// otherwise what is wrong.
std::string PngSize(const std::string& png, int& width, int& height) {
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    if (png.compare(0, kSignature.size(), kSignature) != 0) return "not a PNG file";
    // The 24 bytes are the signature (8), chunk length (4), type (4), width (4) and height (4).
    // Testing the size first also keeps compare from throwing on a position past the end.
    if (png.size() < 24 || png.compare(12, 4, "IHDR") != 0)
        return "corrupt PNG (no picture header)";
    const uint32_t w = BigEndian(png, 16), h = BigEndian(png, 20);
    // The format allows up to 2^31 - 1 on a side.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu)
        return "corrupt PNG (a picture of " + std::to_string(w) + " x " + std::to_string(h) +
               " pixels)";
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return "";
}

// Destroy callback for AsArgb32: gives up the decoded surface once the surface borrowing its
// pixels is gone.
void KeepAlive(void* surface) {
    cairo_surface_destroy(static_cast<cairo_surface_t*>(surface));
}

// Every picture compares byte for byte as ARGB32. A picture without alpha comes as RGB24,
// whose top byte is undefined: it is set opaque in place, and the same pixels are taken as
// ARGB32, so a large picture is never held twice. Other formats are painted over.
cairo_surface_t* AsArgb32(cairo_surface_t* decoded) {
    // Takes over the caller's reference: decoded is returned, tied to the result, or destroyed
    // after the copy.
    const cairo_format_t format = cairo_image_surface_get_format(decoded);
    if (format == CAIRO_FORMAT_ARGB32) return decoded;
    const int width = cairo_image_surface_get_width(decoded);
    const int height = cairo_image_surface_get_height(decoded);
    cairo_surface_t* argb = nullptr;
    if (format == CAIRO_FORMAT_RGB24) {
        cairo_surface_flush(decoded);
        unsigned char* data = cairo_image_surface_get_data(decoded);
        const int stride = cairo_image_surface_get_stride(decoded);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
            // Sets alpha to full: 0x00123456 becomes 0xff123456, whatever the top byte held.
            for (int x = 0; x < width; ++x) row[x] |= 0xff000000u;
        }
        // The new surface borrows the pixels, so the old one is attached as user data and lives as
        // long. If that fails, decoded is still held here and the code falls through to the
        // painted copy.
        argb =
            cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
        static cairo_user_data_key_t s_owner;
        if (cairo_surface_status(argb) == CAIRO_STATUS_SUCCESS &&
            cairo_surface_set_user_data(argb, &s_owner, decoded, KeepAlive) == CAIRO_STATUS_SUCCESS)
            return argb;
        cairo_surface_destroy(argb);
    }
    argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, decoded, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(decoded);
    return argb;
}

}  // namespace

// Sizes below 1 are raised to 1, so Image(0, 0) holds one pixel.
Image::Image(int width, int height)
    : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1),
                                           std::max(height, 1))) {}

// Works straight on the caller's pixels: nothing is copied, so the buffer must outlive this
// image's use of it.
Image::Image(unsigned char* pixels, int width, int height, int stride)
    : m_surface(
          cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, width, height, stride)) {}

Image::~Image() {
    if (m_surface) cairo_surface_destroy(m_surface);
}

Image::Image(Image&& other) noexcept : m_surface(other.m_surface) {
    other.m_surface = nullptr;
}

Image& Image::operator=(Image&& other) noexcept {
    // Without this test a self-move would destroy the image's own surface and leave it empty.
    if (this != &other) {
        if (m_surface) cairo_surface_destroy(m_surface);
        m_surface = other.m_surface;
        other.m_surface = nullptr;
    }
    return *this;
}

int Image::Width() const {
    return m_surface ? cairo_image_surface_get_width(m_surface) : 0;
}

int Image::Height() const {
    return m_surface ? cairo_image_surface_get_height(m_surface) : 0;
}

// Returns straight ARGB from cairo's premultiplied storage; coordinates outside the picture give
// 0.
uint32_t Image::Pixel(int x, int y) const {
    if (!m_surface || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
    cairo_surface_flush(m_surface);
    const unsigned char* row = cairo_image_surface_get_data(m_surface) +
                               static_cast<size_t>(y) * cairo_image_surface_get_stride(m_surface);
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    const uint32_t a = p >> 24;
    if (a == 0) return 0;
    // Rounds to nearest by adding half of a: alpha 128 with a stored 64 gives (16320 + 64) / 128 =
    // 128. Alpha 0 has returned before, so the division is defined.
    auto unmultiply = [a](uint32_t c) { return (c * 255 + a / 2) / a; };
    return (a << 24) | (unmultiply((p >> 16) & 0xFF) << 16) | (unmultiply((p >> 8) & 0xFF) << 8) |
           unmultiply(p & 0xFF);
}

void Image::CopyFrom(const Image& other) {
    if (!other) {
        *this = Image();
        return;
    }
    const int width = other.Width(), height = other.Height();
    // A surface of the right size and format is reused. One that wraps a caller's pixels is RGB24
    // and gets replaced, so the copy does not write into that buffer.
    if (!m_surface || Width() != width || Height() != height ||
        cairo_image_surface_get_format(m_surface) != CAIRO_FORMAT_ARGB32)
        *this = Image(width, height);
    cairo_surface_flush(other.m_surface);
    cairo_surface_flush(m_surface);
    const int from = cairo_image_surface_get_stride(other.m_surface);
    const int to = cairo_image_surface_get_stride(m_surface);
    const unsigned char* source = cairo_image_surface_get_data(other.m_surface);
    unsigned char* target = cairo_image_surface_get_data(m_surface);
    // Equal strides allow one block copy, padding included. Otherwise rows go one by one: at width
    // 3 with strides 16 and 12, just 12 bytes per row are moved.
    if (from == to) {
        std::memcpy(target, source, static_cast<size_t>(from) * height);
    } else {
        for (int y = 0; y < height; ++y)
            std::memcpy(target + static_cast<size_t>(y) * to,
                        source + static_cast<size_t>(y) * from, static_cast<size_t>(width) * 4);
    }
    cairo_surface_mark_dirty(m_surface);
}

Image Image::ReadPng(const std::filesystem::path& file, std::string& error) {
    std::string png;
    const CReadResult read = ReadRegularFile(file.string(), kMaxPngBytes, png);
    if (!read) {
        error = file.string() + ": " + read.m_strReason;
        return {};
    }
    // The size first, from the header: a small file may claim a picture of gigabytes.
    int width = 0, height = 0;
    std::string problem = PngSize(png, width, height);
    if (problem.empty() && (width > kMaxPngSide || height > kMaxPngSide))
        problem = std::to_string(width) + " x " + std::to_string(height) + " pixels, more than " +
                  std::to_string(kMaxPngSide) + " on a side";
    if (!problem.empty()) {
        error = file.string() + ": " + problem;
        return {};
    }
    PngStream stream{png, 0};
    const auto next = [](void* closure, unsigned char* data, unsigned int length) {
        auto* from = static_cast<PngStream*>(closure);
        // The position never exceeds the size, so the subtraction cannot wrap: with 10 bytes left,
        // a request for 20 fails instead of reading past the end.
        if (from->bytes.size() - from->at < length) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, from->bytes.data() + from->at, length);
        from->at += length;
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(next, &stream);
    // cairo reports failure through the status of a surface that is never null, and that error
    // surface is still destroyed.
    if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS) {
        // The size is within bounds, so what fails here is the picture data itself: cairo
        // says "out of memory" for a damaged stream as for a real shortage.
        error = file.string() + ": corrupt PNG (its picture data does not decode)";
        cairo_surface_destroy(decoded);
        return {};
    }
    return Image(AsArgb32(decoded));
}

bool Image::WritePng(const std::filesystem::path& file, std::string& error) const {
    if (!m_surface) {
        error = file.string() + ": no picture to write";
        return false;
    }
    // Encoded in memory first, so the file is written in one step or not at all.
    std::string png;
    const auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    const cairo_status_t status = cairo_surface_write_to_png_stream(m_surface, append, &png);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = file.string() + ": " + cairo_status_to_string(status);
        return false;
    }
    return ReplaceFile(file.string(), png, error);
}

// Compares rows without their stride padding, so images with different strides can be equal. An
// image that tests false equals nothing, not even another such image.
bool SamePixels(const Image& a, const Image& b) {
    if (!a || !b || a.Width() != b.Width() || a.Height() != b.Height()) return false;
    cairo_surface_flush(a.Surface());
    cairo_surface_flush(b.Surface());
    const int strideA = cairo_image_surface_get_stride(a.Surface());
    const int strideB = cairo_image_surface_get_stride(b.Surface());
    const unsigned char* rowA = cairo_image_surface_get_data(a.Surface());
    const unsigned char* rowB = cairo_image_surface_get_data(b.Surface());
    const size_t bytes = static_cast<size_t>(a.Width()) * 4;
    for (int y = 0; y < a.Height(); ++y, rowA += strideA, rowB += strideB)
        if (std::memcmp(rowA, rowB, bytes) != 0) return false;
    return true;
}

}  // namespace image
