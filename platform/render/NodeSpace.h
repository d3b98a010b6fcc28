#pragma once
// What the scene renderer and its damage tracking share about a node: the space it draws
// in, the box that space's rectangles take in the frame's pixels, and the text it shows.
#include <cairo.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/engine/geometry/Rect.h"
#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/engine/scene/ImageView.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Node.h"
#include "platform/engine/scene/Panel.h"
#include "platform/engine/scene/Text.h"
#include "platform/engine/scene/TextField.h"
#include "platform/render/PixelRect.h"
#include "platform/render/TextPainter.h"

namespace render {

// What a node is, of the kinds drawn differently. Found once per class of node: a frame asks
// it of every node several times over.
enum class NodeKind : uint8_t {
    kNode,
    kWidget,  // a widget of none of the kinds below
    kPanel,
    kImage,
    kButton,
    kCheckBox,
    kText,
    kField,
    kList,
};
NodeKind KindOf(const engine::Node& node);

template <class T>
constexpr NodeKind kKindOf = NodeKind::kNode;
template <>
inline constexpr NodeKind kKindOf<engine::Panel> = NodeKind::kPanel;
template <>
inline constexpr NodeKind kKindOf<engine::ImageView> = NodeKind::kImage;
template <>
inline constexpr NodeKind kKindOf<engine::Button> = NodeKind::kButton;
template <>
inline constexpr NodeKind kKindOf<engine::CheckBox> = NodeKind::kCheckBox;
template <>
inline constexpr NodeKind kKindOf<engine::Text> = NodeKind::kText;
template <>
inline constexpr NodeKind kKindOf<engine::TextField> = NodeKind::kField;
template <>
inline constexpr NodeKind kKindOf<engine::ListView> = NodeKind::kList;

// The node as a T, or null: dynamic_cast's answer, by the node's kind.
template <class T>
const T* As(const engine::Node& node) {
    const NodeKind kind = KindOf(node);
    if constexpr (std::is_same_v<T, engine::Widget>)
        return kind != NodeKind::kNode ? static_cast<const engine::Widget*>(&node) : nullptr;
    else
        return kind == kKindOf<T> ? static_cast<const T*>(&node) : nullptr;
}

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
