#pragma once
// ShowAll: where the design area lies in a frame under "show all": scaled uniformly so
// that all of it shows, centred, with borders on the spare sides. The one place this is
// worked out: the view, the renderer, the overlay and the baselines' pixel boxes all take
// it. Design points count from the bottom-left with y up, pixels from the frame's top-left
// with y down. In double precision, as cairo draws.
#include <algorithm>

#include "platform/engine/geometry/Size.h"

namespace engine {

struct ShowAll {
    Size design;
    double scale = 0;          // pixels per design point
    double left = 0, top = 0;  // the design area's top-left corner, in pixels

    // The mapping of `design` into a frame of that many pixels; scale 0 for an empty design.
    static ShowAll Fit(Size design, double frameWidth, double frameHeight) {
        ShowAll fit{design};
        if (design.width <= 0 || design.height <= 0) return fit;
        fit.scale = std::min(frameWidth / design.width, frameHeight / design.height);
        fit.left = (frameWidth - design.width * fit.scale) / 2;
        fit.top = (frameHeight - design.height * fit.scale) / 2;
        return fit;
    }

    bool HasDesign() const { return design.width > 0 && design.height > 0; }
    double Right() const { return left + design.width * scale; }
    double Bottom() const { return top + design.height * scale; }

    double PixelX(double designX) const { return left + designX * scale; }
    double PixelY(double designY) const { return top + (design.height - designY) * scale; }
    double DesignX(double pixelX) const { return scale > 0 ? (pixelX - left) / scale : 0; }
    double DesignY(double pixelY) const {
        return scale > 0 ? design.height - (pixelY - top) / scale : 0;
    }

    bool operator==(const ShowAll&) const = default;
};

}  // namespace engine
