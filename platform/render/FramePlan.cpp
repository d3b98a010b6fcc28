/*
 * Releases a plan's contents for reuse and converts colours for pixman.
 */
#include "platform/render/FramePlan.h"

namespace render {

void FramePlan::Clear() {
    // The regions are raw pointers, so they must be destroyed before the vector forgets them.
    for (cairo_region_t* region : hidden)
        if (region) cairo_region_destroy(region);
    hidden.clear();
    paints.clear();
    texts.clear();
    steps.clear();
    black.clear();
    faded = cutting = turned = false;
}

pixman_color_t PixmanColour(double red, double green, double blue, double alpha) {
    // Expects 0 to 1 and rounds to nearest: 0.5 gives 32768.
    auto channel = [](double d) { return uint16_t(d * 65535.0 + 0.5); };
    return {channel(red * alpha), channel(green * alpha), channel(blue * alpha), channel(alpha)};
}

}  // namespace render
