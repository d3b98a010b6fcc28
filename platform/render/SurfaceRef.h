#pragma once
// SurfaceRef: one reference to a cairo surface, given back when the holder goes. A frame's
// plan holds the pictures and text coverage it draws with, so that a cache dropping one
// while the frame is planned does not free what the frame still draws.
#include <cairo.h>

#include <utility>

namespace render {

class SurfaceRef {
public:
    SurfaceRef() = default;
    // Takes a reference of its own to `surface` (which may be null).
    explicit SurfaceRef(cairo_surface_t* surface)
        : m_surface(surface ? cairo_surface_reference(surface) : nullptr) {}
    ~SurfaceRef() {
        if (m_surface) cairo_surface_destroy(m_surface);
    }
    SurfaceRef(SurfaceRef&& other) noexcept : m_surface(std::exchange(other.m_surface, nullptr)) {}
    SurfaceRef& operator=(SurfaceRef&& other) noexcept {
        std::swap(m_surface, other.m_surface);
        return *this;
    }
    SurfaceRef(const SurfaceRef&) = delete;
    SurfaceRef& operator=(const SurfaceRef&) = delete;

    cairo_surface_t* get() const { return m_surface; }
    explicit operator bool() const { return m_surface != nullptr; }

private:
    cairo_surface_t* m_surface = nullptr;
};

}  // namespace render
