#pragma once
// An axis-aligned rectangle: bottom-left origin and size, y pointing up.
#include "platform/engine/geometry/Size.h"
#include "platform/engine/geometry/Vec2.h"

namespace engine {

struct Rect {
    Vec2 origin;
    Size size;

    float MinX() const { return origin.x; }
    float MinY() const { return origin.y; }
    float MaxX() const { return origin.x + size.width; }
    float MaxY() const { return origin.y + size.height; }
    Vec2 Center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
    // Edges included, so a tap on the border of a control still hits it.
    bool Contains(Vec2 p) const {
        return p.x >= MinX() && p.x <= MaxX() && p.y >= MinY() && p.y <= MaxY();
    }
    bool operator==(const Rect&) const = default;
};

}  // namespace engine
