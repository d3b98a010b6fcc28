/*
 * Finds the pixels to redraw by comparing change stamps and keeping, on each node, the boxes it
 * last covered. Collect descends only into subtrees stamped later than `since`; on meeting a
 * changed node it hands the whole subtree to Measure. Both walk down with the cairo matrix and a
 * clip that Enter narrows on the way, and both rebuild a parent's subtree box from its children's.
 * Collect trusts the boxes an earlier Measure or Collect left, so a scene has to be measured
 * before its changes can be collected.
 */
#include "platform/render/DamageTracker.h"

#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/engine/scene/ImageView.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Panel.h"
#include "platform/engine/scene/TextField.h"
#include "platform/render/NodeSpace.h"

namespace render {

Picture* DamageTracker::PictureOf(const engine::Node& node) {
    if (auto* panel = As<engine::Panel>(node)) return m_pictures.Get(panel->GetBackgroundImage());
    if (auto* image = As<engine::ImageView>(node)) return m_pictures.Get(image->GetTexture());
    if (auto* button = As<engine::Button>(node)) {
        // A button that is not bright and has no disabled look keeps its normal picture.
        // GetShownText tests the same condition to fade the title, so the two must change
        // together.
        const bool fade = !button->IsBright() && button->GetDisabledLook() == engine::Look{};
        return m_pictures.Get((fade ? button->GetNormalLook() : button->GetCurrentLook()).strImage);
    }
    if (auto* box = As<engine::CheckBox>(node))
        return m_pictures.Get(box->GetCurrentLook().strImage);
    return nullptr;
}

// Unites up to three parts: the content box where the look fills it, the picture, and the ink of
// the text. The result is not yet clipped; Measure does that.
PixelRect DamageTracker::OwnBox(cairo_t* cr, const engine::Node& node) {
    const engine::Size size = node.GetContentSize();
    bool fills = false;  // the look covers the content box
    if (auto* panel = As<engine::Panel>(node))
        fills = panel->HasBackgroundColor() && panel->GetBackgroundColor().a > 0;
    else if (As<engine::Button>(node) || As<engine::CheckBox>(node))
        fills = true;
    else if (auto* list = As<engine::ListView>(node))
        fills = list->IsScrollBarEnabled();  // the bar lies inside the list
    else if (auto* field = As<engine::TextField>(node))
        fills = field->IsFocused();  // the focus look
    PixelRect box = fills ? DeviceBox(cr, 0, 0, size.width, size.height) : PixelRect{};
    if (Picture* picture = PictureOf(node)) {
        // A node without a size shows its picture at the picture's own size.
        const bool own = size.width <= 0 || size.height <= 0;
        // Both sides come from the picture even when only one is missing: a 100 by 0 node with a
        // 40 by 30 picture is measured as 40 by 30.
        box = box.Union(DeviceBox(cr, 0, 0, own ? picture->Width() : size.width,
                                  own ? picture->Height() : size.height));
    }
    ShownText shown;
    if (GetShownText(node, shown) && !shown.text.empty()) {
        cairo_save(cr);
        EnterLookSpace(cr, size);
        const auto layout =
            m_text.Layout(shown.style, shown.text, size.width, size.height, shown.wrap);
        // The ink's box, not the content box, so a short text in a wide node adds few pixels. It
        // is laid out with y downwards, hence the flip before it.
        box = box.Union(DeviceBox(cr, layout->InkBox(shown.style.size)));
        cairo_restore(cr);
    }
    return box;
}

// Changes the matrix without saving it, so callers wrap it in cairo_save and cairo_restore. A
// turned node's clip becomes the upright box around it, which may let through more than the node
// covers.
bool DamageTracker::Enter(cairo_t* cr, const engine::Node& node, PixelRect& clip) {
    if (!node.IsVisible() || node.GetOpacity() == 0 || !EnterNodeSpace(cr, node)) return false;
    if (node.IsClippingEnabled()) {
        const engine::Size size = node.GetContentSize();
        clip = clip.Intersection(DeviceBox(cr, 0, 0, size.width, size.height));
    }
    return true;
}

// Expects cr already in the parent's space. Children that are not list items are never skipped,
// however far out they lie.
bool DamageTracker::IsOutside(cairo_t* cr, const engine::Node& parent, const engine::Node& child,
                              PixelRect clip) {
    return IsListItem(parent, child) && !DeviceBox(cr, child.GetBoundingBox()).Intersects(clip);
}

void DamageTracker::Measure(cairo_t* cr, const engine::Node& node, PixelRect clip) {
    engine::Node::DrawnBoxes& boxes = node.GetDrawnBoxes();
    // Emptied first, so a node that Enter refuses, such as a hidden one, ends with empty boxes and
    // not those of its last drawing.
    boxes = {};
    cairo_save(cr);
    if (Enter(cr, node, clip)) {
        PixelRect subtree = OwnBox(cr, node).Intersection(clip);
        boxes.own = ToRect(subtree);
        for (const auto& child : node.GetChildren()) {
            if (IsOutside(cr, node, *child, clip)) {
                child->GetDrawnBoxes() = {};
                continue;
            }
            Measure(cr, *child, clip);
            subtree = subtree.Union(ToPixels(child->GetDrawnBoxes().subtree));
        }
        boxes.subtree = ToRect(subtree);
    }
    cairo_restore(cr);
}

void DamageTracker::Collect(cairo_t* cr, const engine::Node& node, PixelRect clip, uint64_t since,
                            DamageRegion& damage) {
    // A node's own change counts here too: the test below is reached only through a newer subtree
    // stamp.
    if (node.GetSubtreeChangeStamp() <= since) return;
    engine::Node::DrawnBoxes& boxes = node.GetDrawnBoxes();
    if (node.GetChangeStamp() > since) {
        // The old box must be added before Measure overwrites it. Measure also covers all the
        // children, so there is no need to descend further.
        damage.Add(ToPixels(boxes.subtree));
        Measure(cr, node, clip);
        damage.Add(ToPixels(boxes.subtree));
        return;
    }
    // Unchanged itself: only changes below it; a hidden node's show once it changes.
    cairo_save(cr);
    if (Enter(cr, node, clip)) {
        // The node's own look is unchanged, so its kept box still holds; only the children's boxes
        // are united anew, as one of them may have grown or shrunk.
        PixelRect subtree = ToPixels(boxes.own);
        for (const auto& child : node.GetChildren()) {
            // A list item out of sight that was not drawn before stays undrawn.
            if (child->GetDrawnBoxes().subtree.size == engine::Size{} &&
                IsOutside(cr, node, *child, clip))
                continue;
            Collect(cr, *child, clip, since, damage);
            subtree = subtree.Union(ToPixels(child->GetDrawnBoxes().subtree));
        }
        boxes.subtree = ToRect(subtree);
    }
    cairo_restore(cr);
}

}  // namespace render
