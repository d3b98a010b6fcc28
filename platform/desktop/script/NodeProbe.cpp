/*
 * Answers questions about a scene node by reading its state and its chain of parents, and changes
 * nothing in the scene. IsShown joins IsMoving and IsInSight, which both climb from the node to
 * the root. TreeOf walks the other way, down through the children, and asks IsShown, KindOf and
 * ShownText about each node. DumpTree turns that result into text and adds the shade's notices to
 * the root object.
 */
#include "platform/desktop/script/NodeProbe.h"

#include <nlohmann/json.hpp>

#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/engine/scene/ImageView.h"
#include "platform/engine/scene/Layer.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Panel.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/Text.h"
#include "platform/engine/scene/TextField.h"
#include "util/Utf8.h"

namespace desktop {

namespace {

// Along one axis: a box with a size overlaps the screen by some of it (a panel parked
// just off the edge does not); a box of no size (a plain group) where its origin is.
bool Overlaps(float start, float length, float screen) {
    // Both comparisons are strict, so touching an edge is no overlap: with a screen of 640, a box
    // of length 100 at -100 or at 640 is out, and at -99 or 639 it is in.
    if (length > 0) return start + length > 0 && start < screen;
    return start >= 0 && start <= screen;
}

bool Overlaps(const engine::Rect& box, const engine::Rect& area) {
    // Subtracting the area's origin lets the one-axis test count from 0: a box at 120 against an
    // area that starts at 100 is tested at 20.
    return Overlaps(box.MinX() - area.MinX(), box.size.width, area.size.width) &&
           Overlaps(box.MinY() - area.MinY(), box.size.height, area.size.height);
}

}  // namespace

bool IsMoving(const engine::Node& node) {
    for (const engine::Node* at = &node; at; at = at->GetParent())
        if (at->GetNumberOfRunningActions() > 0) return true;
    return false;
}

bool IsInSight(const engine::Node& node, engine::Size screen) {
    const engine::Rect box = node.GetWorldBoundingBox();
    // One hidden or fully transparent ancestor hides the node, whatever the node's own flags say.
    // The node's own clipping is passed over, since it cuts its children and not itself.
    for (const engine::Node* at = &node; at; at = at->GetParent()) {
        if (!at->IsVisible() || at->GetOpacity() == 0) return false;
        if (at != &node && at->IsClippingEnabled() && !Overlaps(box, at->GetWorldBoundingBox()))
            return false;
    }
    // Overlap by any part is enough here; CuttingClip is the stricter test, for a box that sticks
    // out of a clip.
    return Overlaps(box, engine::Rect{{0, 0}, screen});
}

const engine::Node* CuttingClip(const engine::Node& node) {
    // A tenth of a point is rounding, not a cut.
    constexpr float kSlack = 0.1f;
    const engine::Rect box = node.GetWorldBoundingBox();
    // Climbs from the parent, so the nearest clipping ancestor that cuts the box is the one
    // returned. With a clip ending at 100, a box ending at 100.05 passes and one ending at 100.2
    // is cut.
    for (const engine::Node* at = node.GetParent(); at; at = at->GetParent()) {
        if (!at->IsClippingEnabled()) continue;
        const engine::Rect clip = at->GetWorldBoundingBox();
        if (box.MinX() < clip.MinX() - kSlack || box.MaxX() > clip.MaxX() + kSlack ||
            box.MinY() < clip.MinY() - kSlack || box.MaxY() > clip.MaxY() + kSlack)
            return at;
    }
    return nullptr;
}

std::string QuotedText(const std::string& text) {
    std::string out = "\"";
    // Only the line feed is rewritten; quotes and backslashes inside the text stand as they are,
    // so the result is for reading and not for parsing back.
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "\"";
}

bool IsShown(const engine::Node& node, engine::Size screen) {
    return !IsMoving(node) && IsInSight(node, screen);
}

bool ShownText(const engine::Node& node, std::string& text) {
    // On false `text` keeps what it held, so a caller must test the result before using it.
    if (auto* field = dynamic_cast<const engine::TextField*>(&node))
        text = field->GetDisplayText();
    else if (auto* label = dynamic_cast<const engine::Text*>(&node))
        text = label->GetString();
    else if (auto* button = dynamic_cast<const engine::Button*>(&node))
        text = button->GetTitleText();
    else
        return false;
    return true;
}

const char* KindOf(const engine::Node& node) {
    // The first match wins, so a class has to be tested before any of its bases; a new kind of
    // widget goes above the Widget line.
    if (dynamic_cast<const engine::Scene*>(&node)) return "scene";
    if (dynamic_cast<const engine::Layer*>(&node)) return "layer";
    if (dynamic_cast<const engine::Panel*>(&node)) return "panel";
    if (dynamic_cast<const engine::Button*>(&node)) return "button";
    if (dynamic_cast<const engine::CheckBox*>(&node)) return "checkbox";
    if (dynamic_cast<const engine::TextField*>(&node)) return "textfield";
    if (dynamic_cast<const engine::Text*>(&node)) return "text";
    if (dynamic_cast<const engine::ImageView*>(&node)) return "image";
    if (dynamic_cast<const engine::ListView*>(&node)) return "listview";
    if (dynamic_cast<const engine::Widget*>(&node)) return "widget";
    return "node";
}

namespace {

nlohmann::json TreeOf(const engine::Node& node, engine::Size screen) {
    const engine::Rect box = node.GetWorldBoundingBox();
    // Each entry is a pair that starts with a string, which makes the whole list a JSON object,
    // while the inner pairs of numbers become arrays.
    nlohmann::json out = {
        // The JSON writer refuses bytes that are not UTF-8: a name or text taken from a
        // damaged reply shows U+FFFD instead.
        {"name", ToValidUtf8(node.GetName())},
        {"tag", node.GetTag()},
        {"kind", KindOf(node)},
        {"visible", node.IsVisible()},
        {"shown", IsShown(node, screen)},
        {"position", {box.origin.x, box.origin.y}},
        {"size", {box.size.width, box.size.height}},
    };
    if (auto* widget = dynamic_cast<const engine::Widget*>(&node)) {
        out["bright"] = widget->IsBright();
        out["touchEnabled"] = widget->IsTouchEnabled();
    }
    if (auto* box = dynamic_cast<const engine::CheckBox*>(&node))
        out["selected"] = box->IsSelected();
    if (std::string text; ShownText(node, text)) out["text"] = ToValidUtf8(text);
    // Made an array from the start, so a node without children writes [] and not null.
    nlohmann::json children = nlohmann::json::array();
    for (const auto& child : node.GetChildren()) children.push_back(TreeOf(*child, screen));
    out["children"] = std::move(children);
    return out;
}

}  // namespace

std::string DumpTree(const engine::Node& root, engine::Size screen,
                     const std::vector<ShadeNotice>& shade) {
    nlohmann::json tree = TreeOf(root, screen);
    nlohmann::json notices = nlohmann::json::array();
    for (const ShadeNotice& notice : shade) {
        nlohmann::json texts = nlohmann::json::array();
        for (const std::string& text : notice.texts) texts.push_back(ToValidUtf8(text));
        notices.push_back({{"texts", std::move(texts)}, {"posted", notice.posted}});
    }
    // Added after the walk, so only the root object carries this key.
    tree["shade"] = std::move(notices);
    return tree.dump(2);
}

}  // namespace desktop
