/*
 * Owns a cairo surface through move-only handles, and loads, saves and compares such surfaces.
 * Reading yields either an ARGB32 picture or an empty one with an error, which lets the comparison
 * walk both pictures at four bytes a pixel. Writing encodes into memory first and passes on only
 * complete PNG data.
 */
#include "platform/desktop/baseline/Picture.h"

#include <cstring>
#include <string_view>

#include "util/ReplaceFile.h"

namespace baseline {

Picture::Picture(int width, int height)
    : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {}

Picture::~Picture() {
    if (m_surface) cairo_surface_destroy(m_surface);
}

// The source is left empty, so its destructor does not release the surface a second time.
Picture::Picture(Picture&& other) noexcept : m_surface(other.m_surface) {
    other.m_surface = nullptr;
}

Picture& Picture::operator=(Picture&& other) noexcept {
    if (this != &other) {
        if (m_surface) cairo_surface_destroy(m_surface);
        m_surface = other.m_surface;
        other.m_surface = nullptr;
    }
    return *this;
}

int Picture::Width() const {
    return m_surface ? cairo_image_surface_get_width(m_surface) : 0;
}

int Picture::Height() const {
    return m_surface ? cairo_image_surface_get_height(m_surface) : 0;
}

Picture Picture::ReadPng(const std::filesystem::path& file, std::string& error) {
    cairo_surface_t* read = cairo_image_surface_create_from_png(file.c_str());
    // On failure cairo returns an error surface rather than null, so the status tells, and that
    // surface still has to be destroyed.
    if (cairo_surface_status(read) != CAIRO_STATUS_SUCCESS) {
        error = file.string() + ": " + cairo_status_to_string(cairo_surface_status(read));
        cairo_surface_destroy(read);
        return {};
    }
    // The returned picture takes over this reference, so it is not destroyed here; the path below
    // destroys it after painting.
    if (cairo_image_surface_get_format(read) == CAIRO_FORMAT_ARGB32) return Picture(read);
    // RGB24 leaves the top byte undefined and others are narrower: paint onto ARGB32 so
    // every picture compares byte for byte.
    Picture converted(cairo_image_surface_get_width(read), cairo_image_surface_get_height(read));
    cairo_t* cr = cairo_create(converted.Surface());
    cairo_set_source_surface(cr, read, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(read);
    return converted;
}

bool WritePng(cairo_surface_t* surface, const std::filesystem::path& file, std::string& error) {
    std::string png;
    const auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    // The PNG collects in a string, so an encoding error returns before the target file is
    // involved.
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, append, &png);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = file.string() + ": " + cairo_status_to_string(status);
        return false;
    }
    return ReplaceFile(file.string(), png, error);
}

bool SamePixels(const Picture& a, const Picture& b) {
    // An empty picture equals nothing, not even another empty one.
    if (!a || !b || a.Width() != b.Width() || a.Height() != b.Height()) return false;
    // Cairo requires a flush before its pixel memory is read directly, so that pending drawing has
    // reached it.
    cairo_surface_flush(a.Surface());
    cairo_surface_flush(b.Surface());
    const int strideA = cairo_image_surface_get_stride(a.Surface());
    const int strideB = cairo_image_surface_get_stride(b.Surface());
    const unsigned char* rowA = cairo_image_surface_get_data(a.Surface());
    const unsigned char* rowB = cairo_image_surface_get_data(b.Surface());
    // Only the pixels of a row are compared: a stride may be longer than width * 4, and the
    // padding carries no picture.
    const size_t bytes = static_cast<size_t>(a.Width()) * 4;
    for (int y = 0; y < a.Height(); ++y, rowA += strideA, rowB += strideB)
        if (std::memcmp(rowA, rowB, bytes) != 0) return false;
    return true;
}

}  // namespace baseline
