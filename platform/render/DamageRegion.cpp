#include "platform/render/DamageRegion.h"

#include <limits>

namespace render {

namespace {

// Two rectangles merge when their union wastes no more than this many pixels beyond their
// own areas: a union redraws a few more pixels, but each rectangle costs a clip and a present.
constexpr int64_t kMergeSlack = 64 * 64;

}  // namespace

void DamageRegion::Add(PixelRect rect) {
    rect = rect.Intersection(m_frame);
    if (rect.IsEmpty()) return;
    // Merging may make the union meet others: merge until nothing more joins.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < m_vtRects.size(); ++i) {
            const PixelRect joined = m_vtRects[i].Union(rect);
            if (joined.Area() <= m_vtRects[i].Area() + rect.Area() + kMergeSlack) {
                rect = joined;
                m_vtRects.erase(m_vtRects.begin() + static_cast<long>(i));
                merged = true;
                break;
            }
        }
    }
    if (m_vtRects.size() < kMaxRects) return m_vtRects.push_back(rect);
    size_t best = 0;
    int64_t growth = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < m_vtRects.size(); ++i) {
        const int64_t g = m_vtRects[i].Union(rect).Area() - m_vtRects[i].Area();
        if (g < growth) growth = g, best = i;
    }
    const PixelRect joined = m_vtRects[best].Union(rect);
    m_vtRects.erase(m_vtRects.begin() + static_cast<long>(best));
    Add(joined);
}

bool DamageRegion::Intersects(const PixelRect& rect) const {
    for (const PixelRect& r : m_vtRects)
        if (r.Intersects(rect)) return true;
    return false;
}

bool DamageRegion::IsMostOfFrame() const {
    int64_t area = 0;
    for (const PixelRect& r : m_vtRects) area += r.Area();
    return area * 10 > m_frame.Area() * 6;
}

}  // namespace render
