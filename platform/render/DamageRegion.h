#pragma once
// DamageRegion: the parts of a frame to redraw, as a few rectangles. Rectangles that overlap
// or lie close merge into one, and past a handful the new one joins the rectangle it grows
// least, so the region stays cheap to clip to and to present.
#include <vector>

#include "platform/render/PixelRect.h"

namespace render {

class DamageRegion {
public:
    static constexpr size_t kMaxRects = 8;

    // Limits every later rectangle to `frame`, and starts empty.
    explicit DamageRegion(PixelRect frame = {}) : m_frame(frame) {}

    void Add(PixelRect rect);
    void AddAll() { m_vtRects.assign(1, m_frame); }
    bool IsEmpty() const { return m_vtRects.empty(); }
    bool Intersects(const PixelRect& rect) const;
    const std::vector<PixelRect>& Rects() const { return m_vtRects; }
    // The region covers most of the frame: cheaper to redraw it whole.
    bool IsMostOfFrame() const;

private:
    PixelRect m_frame;
    std::vector<PixelRect> m_vtRects;
};

}  // namespace render
