/*
 * Clips mask boxes to the picture once, then counts the pixels under them row by row. The boxes
 * crossing a row become spans sorted by left edge, which one sweep merges so that overlaps count
 * once.
 */
#include "platform/desktop/baseline/MaskArea.h"

#include <algorithm>
#include <utility>

namespace baseline {

MaskArea::MaskArea(const std::vector<MaskBox>& boxes, int width, int height) : m_height(height) {
    for (const MaskBox& b : boxes) {
        const int left = std::max(b.x, 0), top = std::max(b.y, 0);
        const int right = std::min(b.x + b.width, width), bottom = std::min(b.y + b.height, height);
        if (right > left && bottom > top)
            m_boxes.push_back({left, top, right - left, bottom - top});
    }
}

int64_t MaskArea::CoveredPixels() const {
    int64_t covered = 0;
    std::vector<std::pair<int, int>> spans;
    for (int y = 0; y < m_height && !m_boxes.empty(); ++y) {
        spans.clear();
        for (const MaskBox& b : m_boxes)
            if (y >= b.y && y < b.y + b.height) spans.emplace_back(b.x, b.x + b.width);
        std::sort(spans.begin(), spans.end());
        int end = 0;
        for (const auto& [left, right] : spans) {
            // Only the part beyond end is new: spans 0-10 and 5-12 add 10, then 2.
            const int from = std::max(left, end);
            if (right > from) covered += right - from;
            end = std::max(end, right);
        }
    }
    return covered;
}

}  // namespace baseline
