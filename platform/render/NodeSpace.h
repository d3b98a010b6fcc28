#pragma once
// What the scene renderer and its damage tracking share about a node: the space it draws
// in, the box that space's rectangles take in the frame's pixels, and the text it shows.
#include <cairo.h>

#include <string>

#include "platform/engine/geometry/Rect.h"
#include "platform/engine/scene/Node.h"
#include "platform/render/PixelRect.h"
#include "platform/render/TextPainter.h"

namespace render {

// From the parent's space into the node's: position, rotation, scale, anchor and a pressed
// widget's zoom. False (cr left as it was given) when the node is degenerate (scale 0).
bool EnterNodeSpace(cairo_t* cr, const engine::Node& node);
// From the node's space (y up) into its look's: y down from the top-left corner.
void EnterLookSpace(cairo_t* cr, engine::Size size);

// The frame's pixels that the user-space rectangle touches, one more on each side for the
// anti-aliased edge.
PixelRect DeviceBox(cairo_t* cr, double x, double y, double width, double height);
inline PixelRect DeviceBox(cairo_t* cr, const engine::Rect& r) {
    return DeviceBox(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
}
// Node boxes keep pixel rectangles in the engine's rectangle type.
inline engine::Rect ToRect(const PixelRect& p) {
    return {{float(p.x), float(p.y)}, {float(p.width), float(p.height)}};
}
inline PixelRect ToPixels(const engine::Rect& r) {
    return {int(r.origin.x), int(r.origin.y), int(r.size.width), int(r.size.height)};
}

// The child is an item of a list view (a child of the list's inner container): the renderer
// leaves out the items outside the list's clip.
bool IsListItem(const engine::Node& parent, const engine::Node& child);

// A text a node shows (a label, a text field's text or placeholder, a button's title).
struct ShownText {
    TextStyle style;
    std::string text;
    bool wrap = true;
};
// False when the node shows no text of its kind.
bool GetShownText(const engine::Node& node, ShownText& shown);
// A dim control without a look of its own for it shows its normal look faded, title too.
constexpr double kDimFade = 0.5;

}  // namespace render
