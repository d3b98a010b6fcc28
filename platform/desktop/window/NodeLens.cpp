/*
 * Finds the scene node under a window pixel, keeps a copy of its box and description, and paints
 * that copy over a cairo frame. PointAt only stores the pixel; Refresh maps it into design space,
 * searches the scene and replaces m_target when something in it differs. Draw works from m_target
 * without looking at the scene, so a mouse move shows in the outline only after the next Refresh.
 * A new target, a toggle or an added line raises m_version.
 */
#include "platform/desktop/window/NodeLens.h"

#include <algorithm>

#include "platform/desktop/script/NodeProbe.h"
#include "platform/desktop/window/ShortestNodePath.h"
#include "platform/engine/loop/TouchDispatcher.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/loop/View.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Panel.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/Widget.h"

namespace desktop {

namespace {

const char* YesNo(bool b) {
    return b ? "yes" : "no";
}

// The walk up starts at the node itself, so a node counts as held by itself.
bool Holds(const engine::Node& ancestor, const engine::Node& node) {
    for (const engine::Node* at = &node; at; at = at->GetParent())
        if (at == &ancestor) return true;
    return false;
}

// The last node in draw order that is in sight and whose box holds the point; clipping
// parents cut off what lies outside them, as on the screen.
void Topmost(engine::Node& node, engine::Vec2 point, engine::Size screen, engine::Node*& found) {
    // Returning here drops the whole subtree: children of a hidden node are never tried, whatever
    // their own flag says.
    if (!node.IsVisible()) return;
    if (node.IsClippingEnabled()) {
        engine::Vec2 local;
        if (!node.ConvertToNodeSpace(point, local) ||
            !engine::Rect{{}, node.GetContentSize()}.Contains(local))
            return;
    }
    // The node tests its own box once, either between its children or after them. Without the flag
    // the call after the loop would run again and overwrite a match found in a child drawn on top.
    bool selfDone = false;
    auto self = [&] {
        if (selfDone) return;
        selfDone = true;
        const engine::Rect box = node.GetWorldBoundingBox();
        if (box.size.width > 0 && box.size.height > 0 && box.Contains(point) &&
            IsInSight(node, screen))
            found = &node;
    };
    // A later match replaces an earlier one, so the last drawn wins. Children with a negative z
    // order lie behind their parent: with orders -1, 0 and 2 the tests run child -1, the node
    // itself, child 0, child 2. This relies on the list being sorted by z order.
    for (engine::Node* child : node.GetChildrenInDrawOrder()) {
        if (child->GetLocalZOrder() >= 0) self();
        Topmost(*child, point, screen, found);
    }
    self();
}

}  // namespace

engine::Node* InspectedNode(engine::UiEngine& engine, engine::Vec2 point) {
    engine::Scene* scene = engine.GetRunningScene();
    engine::View* view = engine.GetView();
    if (!scene || !view) return nullptr;
    engine::Node* found = nullptr;
    Topmost(*scene, point, view->GetDesignResolutionSize(), found);
    const auto widgets = engine.GetTouchDispatcher().WidgetsAt(point);
    // Where no widget takes the point, the topmost node is the answer, and it may be null.
    if (widgets.empty()) return found;
    engine::Widget* tapped = widgets.front();
    // A panel or a list takes the taps on everything it holds: what it shows there says
    // more than the container. A control stands for its own label and icons.
    const bool container =
        dynamic_cast<engine::Panel*>(tapped) || dynamic_cast<engine::ListView*>(tapped);
    // A label inside a panel gives the label, a label inside a button gives the button. A node
    // drawn over the panel but not below it in the tree gives the panel, since the tap goes there.
    if (container && found && Holds(*tapped, *found)) return found;
    return tapped;
}

void NodeLens::Toggle() {
    m_on = !m_on;
    // The old target goes at either switch, so the inspector never opens with an outline left from
    // its last use; the next Refresh fills it.
    m_target.reset();
    ++m_version;
}

void NodeLens::PointAt(double x, double y) {
    m_pointer = {float(x), float(y)};
}

engine::Node* NodeLens::NodeUnder(engine::UiEngine& engine) const {
    engine::View* view = engine.GetView();
    return view ? InspectedNode(engine, view->FrameToDesign(m_pointer)) : nullptr;
}

// The line stays in the strip until another replaces it; Toggle does not clear it. The same line
// added twice still raises the version.
void NodeLens::ShowAdded(const std::string& line) {
    m_added = line;
    ++m_version;
}

void NodeLens::Refresh(engine::UiEngine& engine) {
    std::optional<Target> target;
    engine::View* view = engine.GetView();
    engine::Node* node = NodeUnder(engine);
    if (node) {
        // A node is found only when there are a view and a running scene, so both are used below
        // without a check.
        const engine::Rect box = node->GetWorldBoundingBox();
        const engine::Vec2 a = view->DesignToFrame(box.origin);
        const engine::Vec2 b = view->DesignToFrame({box.MaxX(), box.MaxY()});
        Target t;
        // The corners are mapped one by one and then sorted, so x0, y0 is the top left in pixels
        // even if the mapping turns the y axis over.
        t.x0 = std::min(a.x, b.x);
        t.y0 = std::min(a.y, b.y);
        t.x1 = std::max(a.x, b.x);
        t.y1 = std::max(a.y, b.y);
        t.path = ShortestNodePath(*engine.GetRunningScene(), *node);
        t.identity =
            (node->GetName().empty() ? std::string("no name") : "name " + node->GetName()) +
            " · tag " + std::to_string(node->GetTag()) + " · " + KindOf(*node);
        if (std::string text; ShownText(*node, text)) t.text = "text \"" + text + "\"";
        t.state = std::string("visible ") + YesNo(node->IsVisible());
        if (auto* widget = dynamic_cast<const engine::Widget*>(node))
            t.state += std::string(" · bright ") + YesNo(widget->IsBright()) + " · touch " +
                       YesNo(widget->IsTouchEnabled());
        target = std::move(t);
    }
    // The comparison covers the box and all the texts, so calling Refresh again on an unchanged
    // node leaves the version alone.
    if (target != m_target) {
        m_target = std::move(target);
        ++m_version;
    }
}

// Cuts the text to one line. The width of the ellipsis is taken off before wrapping again, so that
// the first line and the ellipsis together still fit.
std::string NodeLens::Elide(const render::TextStyle& style, const std::string& text, double width) {
    const auto lines = m_text.Lines(style, text, width);
    if (lines.size() <= 1) return lines.empty() ? std::string() : lines[0];
    return m_text.Lines(style, text, width - m_text.Width(style, "…"))[0] + "…";
}

void NodeLens::Draw(cairo_surface_t* frame) {
    if (!m_on) return;
    const double width = cairo_image_surface_get_width(frame);
    const double height = cairo_image_surface_get_height(frame);
    cairo_t* cr = cairo_create(frame);
    // The strip keeps one size per window, readable from 540 × 960 on.
    const double size = std::clamp(std::min(width, height * 9 / 16) / 30, 12.0, 30.0);
    // At 540 × 960 the size is min(540, 540) / 30 = 18, which makes a row 26.1 high and the
    // padding 10.8. At 1080 × 1920 the 36 is held at 30.
    const double line = size * 1.45, pad = size * 0.6;
    const std::string hint =
        m_recording ? "F12: back · click: copy the path · E: expect it · S: expect the screen"
                    : "F12: back to the application · click: copy the path";
    if (m_target) {
        cairo_rectangle(cr, m_target->x0, m_target->y0, m_target->x1 - m_target->x0,
                        m_target->y1 - m_target->y0);
        cairo_set_source_rgba(cr, 1, 0.25, 0.6, 0.15);
        // The path is kept for the stroke below, which outlines the same box.
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 1, 0.25, 0.6, 1);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    struct Row {
        std::string text;
        render::TextStyle style;
    };
    const render::TextStyle plain{"", size, {235, 235, 235, 255}};
    std::vector<Row> rows;
    if (!m_target) {
        rows.push_back({"no node under the mouse", plain});
    } else {
        rows.push_back({m_target->path.empty() ? "no path names this node" : m_target->path,
                        {"NanumBarunGothic:bold", size * 1.15, {255, 214, 90, 255}}});
        rows.push_back({m_target->identity, plain});
        if (!m_target->text.empty()) rows.push_back({m_target->text, plain});
        rows.push_back({m_target->state, plain});
    }
    if (!m_added.empty()) rows.push_back({"added: " + m_added, {"", size, {120, 220, 140, 255}}});
    rows.push_back({hint, {"", size * 0.85, {160, 160, 160, 255}}});
    // Counted after the last row is added, as the text and added rows are optional. With size 18
    // and five rows it is 5 * 26.1 + 21.6 = 152.1.
    const double stripHeight = rows.size() * line + 2 * pad;
    // Away from the node: at the bottom unless the node lies in the lower half.
    const bool top = m_target && (m_target->y0 + m_target->y1) / 2 > height / 2;
    // In a frame 960 high, a box from 600 to 800 has its middle at 700, past 480, so the strip
    // goes to the top. A box centred exactly at 480 leaves it at the bottom.
    const double y = top ? 0 : height - stripHeight;
    cairo_rectangle(cr, 0, y, width, stripHeight);
    cairo_set_source_rgba(cr, 0.08, 0.08, 0.1, 0.88);
    cairo_fill(cr);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Saved for each row, so that the translations do not add up.
        cairo_save(cr);
        cairo_translate(cr, pad, y + pad + i * line);
        // Shortened to the same width it is drawn with, so a long path keeps to its one row.
        const std::string shown = Elide(rows[i].style, rows[i].text, width - 2 * pad);
        m_text.Draw(cr, rows[i].style, shown, width - 2 * pad, line, false);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    // Finishes cairo's pending drawing before the surface's pixels are read directly.
    cairo_surface_flush(frame);
}

}  // namespace desktop
