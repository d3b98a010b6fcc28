#pragma once
// The masked pixels of a picture: the mask boxes clipped to it.
#include <cstdint>
#include <vector>

#include "platform/desktop/baseline/Comparison.h"

namespace baseline {

class MaskArea {
public:
    MaskArea(const std::vector<MaskBox>& boxes, int width, int height);

    bool Covers(int x, int y) const {
        for (const MaskBox& b : m_boxes)
            if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) return true;
        return false;
    }
    // Pixels under at least one box; overlapping boxes count once.
    int64_t CoveredPixels() const;

private:
    std::vector<MaskBox> m_boxes;  // clipped, none empty
    int m_height;
};

}  // namespace baseline
