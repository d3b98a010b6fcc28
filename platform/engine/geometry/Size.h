#pragma once
// A width and height in design points.

namespace engine {

struct Size {
    float width = 0.0f;
    float height = 0.0f;

    bool operator==(const Size&) const = default;
};

}  // namespace engine
