/*
 * Holds the geometry and look rules that measuring shares with other code: which kind a node is,
 * how its space maps to its parent's, which device pixels a box may touch and which text a node
 * shows. EnterNodeSpace comes first on the way down the tree; EnterLookSpace then flips y for
 * content laid out from the top, and DeviceBox reads whatever matrix is current at the call. The
 * functions that change the matrix do not save it, so the caller must.
 */
#include "platform/render/NodeSpace.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>
#include <vector>

namespace render {

namespace {

TextStyle StyleOf(const engine::TextLook& look) {
    return {look.GetFontName(), look.GetFontSize(), look.GetTextColor(), 1.0,
            look.GetTextHorizontalAlignment()};
}

// The first match wins, so the order matters for classes that derive from one another: Widget is
// tested after the more particular kinds, which would otherwise be reported as plain widgets if
// they derive from it.
NodeKind Classify(const engine::Node& node) {
    if (dynamic_cast<const engine::Panel*>(&node)) return NodeKind::kPanel;
    if (dynamic_cast<const engine::ImageView*>(&node)) return NodeKind::kImage;
    if (dynamic_cast<const engine::Button*>(&node)) return NodeKind::kButton;
    if (dynamic_cast<const engine::CheckBox*>(&node)) return NodeKind::kCheckBox;
    if (dynamic_cast<const engine::TextField*>(&node)) return NodeKind::kField;
    if (dynamic_cast<const engine::Text*>(&node)) return NodeKind::kText;
    if (dynamic_cast<const engine::ListView*>(&node)) return NodeKind::kList;
    if (dynamic_cast<const engine::Widget*>(&node)) return NodeKind::kWidget;
    return NodeKind::kNode;
}

}  // namespace

NodeKind KindOf(const engine::Node& node) {
    struct Known {
        const std::type_info* type;
        NodeKind kind;
    };
    // Keeps the answer per concrete class, so the chain of casts runs once for each class on each
    // thread. Being thread-local, the list needs no lock.
    thread_local std::vector<Known> known;
    const std::type_info* type = &typeid(node);
    for (const Known& k : known)
        if (k.type == type) return k.kind;
    known.push_back({type, Classify(node)});
    return known.back().kind;
}

bool EnterNodeSpace(cairo_t* cr, const engine::Node& node) {
    // A zero scale would make the matrix impossible to invert, which puts a cairo context in
    // error. Nothing has been changed yet at this point.
    if (node.GetScaleX() == 0 || node.GetScaleY() == 0) return false;
    const engine::Size size = node.GetContentSize();
    const engine::Vec2 pos = node.GetPosition();
    const engine::Vec2 anchor = node.GetAnchorPoint();
    // A step that changes nothing is left out: multiplying by the identity changes no bit of
    // the matrix, and most nodes are neither turned nor scaled.
    if (pos.x != 0 || pos.y != 0) cairo_translate(cr, pos.x, pos.y);
    // Clockwise degrees in a y-up space.
    if (node.GetRotation() != 0) cairo_rotate(cr, -node.GetRotation() * std::numbers::pi / 180.0);
    if (node.GetScaleX() != 1 || node.GetScaleY() != 1)
        cairo_scale(cr, node.GetScaleX(), node.GetScaleY());
    // Cairo applies the latest transform to points first, so this shift acts before the scale and
    // rotation, making the anchor their pivot. For a 100 by 40 node with anchor (0.5, 0.5) it is
    // (-50, -20).
    const double ax = -anchor.x * size.width, ay = -anchor.y * size.height;
    if (ax != 0 || ay != 0) cairo_translate(cr, ax, ay);
    if (auto* widget = As<engine::Widget>(node)) {
        const double zoom = widget->GetPressedZoom();
        if (zoom != 1.0) {
            // Zooms about the centre of the content box: at width 100 and zoom 1.1, the left edge
            // goes from 0 to -5 and the right one from 100 to 105.
            cairo_translate(cr, size.width / 2, size.height / 2);
            cairo_scale(cr, zoom, zoom);
            cairo_translate(cr, -size.width / 2, -size.height / 2);
        }
    }
    return true;
}

// Puts the origin at the top left with y downwards: at height 40, a look's y of 10 lies at 30 in
// the node's space.
void EnterLookSpace(cairo_t* cr, engine::Size size) {
    cairo_translate(cr, 0, size.height);
    cairo_scale(cr, 1, -1);
}

PixelRect DeviceBox(cairo_t* cr, double x, double y, double width, double height) {
    if (width <= 0 || height <= 0) return {};
    double xs[4] = {x, x + width, x, x + width}, ys[4] = {y, y, y + height, y + height};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // All four corners are needed, since a rotation or flip can make any of them the outermost.
    // The first one seeds the limits.
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr, &xs[i], &ys[i]);
        if (i == 0 || xs[i] < x0) x0 = xs[i];
        if (i == 0 || xs[i] > x1) x1 = xs[i];
        if (i == 0 || ys[i] < y0) y0 = ys[i];
        if (i == 0 || ys[i] > y1) y1 = ys[i];
    }
    // Far beyond any frame: kept within int.
    constexpr double kFar = 1 << 24;
    x0 = std::clamp(x0, -kFar, kFar), x1 = std::clamp(x1, -kFar, kFar);
    y0 = std::clamp(y0, -kFar, kFar), y1 = std::clamp(y1, -kFar, kFar);
    // Rounds outwards and adds a pixel on each side as a margin: 10.5 to 20.5 gives left 9 and
    // right 22, a width of 13.
    const int left = int(std::floor(x0)) - 1, top = int(std::floor(y0)) - 1;
    return {left, top, int(std::ceil(x1)) + 1 - left, int(std::ceil(y1)) + 1 - top};
}

// Only direct children of the list's inner container count; a child attached to the list itself
// does not.
bool IsListItem(const engine::Node& parent, const engine::Node& child) {
    auto* list = parent.GetParent() ? As<engine::ListView>(*parent.GetParent()) : nullptr;
    return list && list->GetInnerContainer() == &parent && child.GetParent() == &parent;
}

bool GetShownText(const engine::Node& node, ShownText& shown) {
    if (auto* button = As<engine::Button>(node)) {
        // Same condition as in DamageTracker::PictureOf, where it selects the normal picture.
        const bool fade = !button->IsBright() && button->GetDisabledLook() == engine::Look{};
        shown.style = {button->GetTitleFontName(), button->GetTitleFontSize(),
                       button->GetTitleColor(), fade ? kDimFade : 1.0, engine::TextAlign::kCenter};
        shown.text = button->GetTitleText();
        shown.wrap = true;
        return true;
    }
    if (auto* field = As<engine::TextField>(node)) {
        // An empty field shows its placeholder in the placeholder's colour, with font and
        // alignment unchanged. The result is still true if that text is empty too, so callers
        // check the text themselves.
        const bool empty = field->GetString().empty();
        shown.style = StyleOf(*field);
        if (empty) shown.style.color = field->GetPlaceHolderColor();
        shown.text = empty ? field->GetPlaceHolder() : field->GetDisplayText();
        // One line: a field never wraps what is typed.
        shown.wrap = false;
        return true;
    }
    if (auto* text = As<engine::Text>(node)) {
        shown.style = StyleOf(*text);
        shown.text = text->GetString();
        shown.wrap = true;
        return true;
    }
    return false;
}

}  // namespace render
