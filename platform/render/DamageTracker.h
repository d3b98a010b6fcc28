#pragma once
// DamageTracker: what a frame must redraw since the scene was last drawn into it. Each node
// keeps the pixel boxes it was last drawn in (its own look, its whole subtree); a node
// changed since then adds its old subtree box and its new one, and has its boxes measured
// again, so a moved, resized, hidden or removed node leaves no trace and one that changed its
// text redraws no more than its text. UI thread only, like the nodes.
#include <cairo.h>

#include <cstdint>

#include "platform/engine/scene/Node.h"
#include "platform/render/DamageRegion.h"
#include "platform/render/PictureCache.h"
#include "platform/render/PixelRect.h"
#include "platform/render/TextPainter.h"

namespace render {

class DamageTracker {
public:
    DamageTracker(PictureCache& pictures, TextPainter& text) : m_pictures(pictures), m_text(text) {}

    // cr is in the space of `root`'s parent and `clip` the pixels drawn at all. Adds to
    // `damage` the boxes of every node below root changed after the stamp `since`.
    void Collect(cairo_t* cr, const engine::Node& root, PixelRect clip, uint64_t since,
                 DamageRegion& damage);
    // Measures and keeps the boxes of the whole subtree, as drawn now.
    void Measure(cairo_t* cr, const engine::Node& node, PixelRect clip);

    // The picture a node's look shows, or null.
    Picture* PictureOf(const engine::Node& node);

private:
    // The pixels of the node's own look; cr in the node's space.
    PixelRect OwnBox(cairo_t* cr, const engine::Node& node);
    // A list item wholly outside the clip is not drawn.
    static bool IsOutside(cairo_t* cr, const engine::Node& parent, const engine::Node& child,
                          PixelRect clip);
    // cr and clip taken into the node's space; false when the node draws nothing there.
    static bool Enter(cairo_t* cr, const engine::Node& node, PixelRect& clip);

    PictureCache& m_pictures;
    TextPainter& m_text;
};

}  // namespace render
