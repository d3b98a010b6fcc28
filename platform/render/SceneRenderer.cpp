#include "platform/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/engine/scene/ImageView.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Panel.h"
#include "platform/engine/scene/Text.h"
#include "platform/engine/scene/TextField.h"
#include "platform/log/PlatformLog.h"
#include "platform/render/NodeSpace.h"

namespace render {

namespace {

constexpr double kScrollBarWidth = 6;
// The focused field's underline and its caret, in design points.
constexpr engine::Color kFocusColour{36, 99, 235, 255};
constexpr double kFocusLine = 4;
constexpr double kCaretWidth = 3;

void SetColour(cairo_t* cr, engine::Color c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0 * alpha);
}

void FillBox(cairo_t* cr, engine::Color c, double alpha, double width, double height) {
    if (c.a == 0 || alpha == 0) return;  // nothing to see
    SetColour(cr, c, alpha);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
}

// Every pixel the design area touches.
PixelRect Touched(const engine::ShowAll& area) {
    const int left = int(std::floor(area.left)), top = int(std::floor(area.top));
    return {left, top, int(std::ceil(area.Right())) - left, int(std::ceil(area.Bottom())) - top};
}

// The pixels it covers whole.
PixelRect Covered(const engine::ShowAll& area) {
    const int left = int(std::ceil(area.left)), top = int(std::ceil(area.top));
    return {left, top, int(std::floor(area.Right())) - left, int(std::floor(area.Bottom())) - top};
}

// cr then draws in design space, whose origin is at the bottom-left with y up.
void EnterDesignSpace(cairo_t* cr, const engine::ShowAll& area) {
    cairo_translate(cr, area.left, area.Bottom());
    cairo_scale(cr, area.scale, -area.scale);
}

// An opaque panel over the whole box (x1, y1)-(x2, y2) of its parent's space: what its
// parent draws before it cannot be seen.
bool HidesWhatLiesBelow(const engine::Node& child, double x1, double y1, double x2, double y2) {
    auto* panel = dynamic_cast<const engine::Panel*>(&child);
    if (!panel || !panel->IsVisible() || panel->GetOpacity() != 255 || panel->GetRotation() != 0 ||
        !panel->HasBackgroundColor() || panel->GetBackgroundColor().a != 255)
        return false;
    const engine::Rect box = panel->GetBoundingBox();
    return box.MinX() <= x1 && box.MinY() <= y1 && box.MaxX() >= x2 && box.MaxY() >= y2;
}

}  // namespace

void SceneRenderer::Draw(engine::Node& root, const engine::ShowAll& showAll, image::Image& frame) {
    root.RefreshLayout();
    DrawWithRetries(root, showAll, frame, nullptr);
}

const std::vector<PixelRect>& SceneRenderer::Redraw(engine::Node& root,
                                                    const engine::ShowAll& showAll,
                                                    image::Image& frame,
                                                    const std::vector<PixelRect>& also) {
    root.RefreshLayout();
    const void* target = cairo_image_surface_get_data(frame.Surface());
    const bool same = target == m_pLastTarget && frame.Width() == m_nLastWidth &&
                      frame.Height() == m_nLastHeight && showAll == m_lastShowAll &&
                      &root == m_pLastRoot;
    DamageRegion region({0, 0, frame.Width(), frame.Height()});
    if (!same || !showAll.HasDesign()) region.AddAll();
    if (showAll.HasDesign()) {
        cairo_t* cr = cairo_create(frame.Surface());
        EnterDesignSpace(cr, showAll);
        const PixelRect drawn = Touched(showAll);
        if (same)
            m_tracker.Collect(cr, root, drawn, m_nSeen, region);
        else
            m_tracker.Measure(cr, root, drawn);
        cairo_destroy(cr);
    }
    m_vtChanged = region.Rects();
    for (const PixelRect& rect : also) region.Add(rect);
    if (region.IsMostOfFrame()) region.AddAll();
    m_nSeen = engine::Node::GetLatestChangeStamp();
    m_pLastTarget = target;
    m_nLastWidth = frame.Width();
    m_nLastHeight = frame.Height();
    m_lastShowAll = showAll;
    m_pLastRoot = &root;
    if (!region.IsEmpty()) DrawWithRetries(root, showAll, frame, &region);
    m_vtRedrawn = region.Rects();
    return m_vtRedrawn;
}

void SceneRenderer::DrawWithRetries(engine::Node& root, const engine::ShowAll& showAll,
                                    image::Image& frame, const DamageRegion* region) {
    m_vtLeftOut.clear();
    m_pRegion = region;
    // A context in error stays so and draws nothing more; each attempt that fails at a node
    // leaves out one more, so this ends within as many attempts as there are nodes.
    while (DrawFrame(root, showAll, frame, region) != CAIRO_STATUS_SUCCESS && m_pFailed)
        m_vtLeftOut.push_back(m_pFailed);
    m_vtLeftOut.clear();
    m_pFailed = nullptr;
    m_pRegion = nullptr;
    cairo_surface_flush(frame.Surface());
}

bool SceneRenderer::CoversDesignArea(const engine::Node& root, engine::Size design) {
    // Down the chain of nodes that draw nothing themselves to the first that draws.
    const engine::Node* node = &root;
    while (node && node->IsVisible() && node->GetOpacity() == 255 && node->GetRotation() == 0) {
        if (auto* panel = dynamic_cast<const engine::Panel*>(node)) {
            const Picture* picture = m_pictures.Get(panel->GetBackgroundImage());
            const bool opaque =
                (panel->HasBackgroundColor() && panel->GetBackgroundColor().a == 255) ||
                (picture && picture->IsOpaque());
            const engine::Rect box = panel->GetWorldBoundingBox();
            return opaque && box.MinX() <= 0 && box.MinY() <= 0 && box.MaxX() >= design.width &&
                   box.MaxY() >= design.height;
        }
        if (dynamic_cast<const engine::Widget*>(node) || node->IsClippingEnabled()) return false;
        const auto children = node->GetChildrenInDrawOrder();
        node = children.empty() ? nullptr : children.front();
    }
    return false;
}

cairo_status_t SceneRenderer::DrawFrame(engine::Node& root, const engine::ShowAll& showAll,
                                        image::Image& frame, const DamageRegion* region) {
    m_pFailed = nullptr;
    cairo_t* cr = cairo_create(frame.Surface());
    if (region) {
        for (const PixelRect& r : region->Rects()) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    if (showAll.HasDesign()) {
        const engine::Size design = showAll.design;
        // Black on the spare sides, and under a scene that leaves the design area uncovered;
        // pixels the area covers in part are blacked too, as the area's edge blends over them.
        if (CoversDesignArea(root, design)) {
            const PixelRect covered = Covered(showAll);
            cairo_rectangle(cr, 0, 0, frame.Width(), frame.Height());
            cairo_rectangle(cr, covered.x, covered.y, covered.width, covered.height);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        } else {
            cairo_paint(cr);
        }
        EnterDesignSpace(cr, showAll);
        cairo_rectangle(cr, 0, 0, design.width, design.height);
        cairo_clip(cr);
        DrawNode(cr, root);
    } else {
        cairo_paint(cr);
    }
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (m_pFailed) {
        const std::string& name = m_pFailed->GetName();
        const std::string failure =
            (name.empty() ? "a node without a name" : name) + ": " + cairo_status_to_string(status);
        if (failure != m_strLastFailure)
            PlatformLog("render: left out of the frame: %s", failure.c_str());
        m_strLastFailure = failure;
    }
    return status;
}

void SceneRenderer::NoteFailure(cairo_t* cr, const engine::Node& node) {
    if (!m_pFailed && cairo_status(cr) != CAIRO_STATUS_SUCCESS) m_pFailed = &node;
}

void SceneRenderer::DrawNode(cairo_t* cr, const engine::Node& node) {
    if (!node.IsVisible() || node.GetOpacity() == 0) return;
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS ||
        std::find(m_vtLeftOut.begin(), m_vtLeftOut.end(), &node) != m_vtLeftOut.end())
        return;
    // Redrawing a region: a node drawn wholly outside it is left as it is.
    if (m_pRegion && !m_pRegion->Intersects(ToPixels(node.GetDrawnBoxes().subtree))) return;
    const engine::Size size = node.GetContentSize();
    cairo_save(cr);
    if (!EnterNodeSpace(cr, node)) return cairo_restore(cr);

    // A half-faded node fades as one picture, not child by child.
    const bool faded = node.GetOpacity() < 255;
    if (faded) cairo_push_group(cr);
    if (node.IsClippingEnabled()) {
        cairo_rectangle(cr, 0, 0, size.width, size.height);
        cairo_clip(cr);
    }
    NoteFailure(cr, node);
    // A list's items outside its clipped view cost as much to draw as the ones inside: an
    // item whose box lies wholly outside the clip is skipped.
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    auto shown = [&](const engine::Node& child) {
        if (!IsListItem(node, child)) return true;
        const engine::Rect box = child.GetBoundingBox();
        return !(box.MaxX() < x1 || box.MinX() > x2 || box.MaxY() < y1 || box.MinY() > y2);
    };
    const auto children = node.GetChildrenInDrawOrder();
    // Drawing starts at the last child that hides all that is drawn here: a full-screen panel
    // over the ones below it, so the frame is not filled twice over.
    auto child = children.begin();
    for (auto c = children.end(); c != children.begin();) {
        if (HidesWhatLiesBelow(**--c, x1, y1, x2, y2)) {
            child = c;
            break;
        }
    }
    const bool lookHidden = child != children.begin() && (*child)->GetLocalZOrder() >= 0;
    for (; child != children.end() && (*child)->GetLocalZOrder() < 0; ++child)
        if (shown(**child)) DrawNode(cr, **child);
    if (!lookHidden) {
        cairo_save(cr);
        EnterLookSpace(cr, size);
        DrawLook(cr, node, size.width, size.height);
        cairo_restore(cr);
    }
    NoteFailure(cr, node);
    for (; child != children.end(); ++child)
        if (shown(**child)) DrawNode(cr, **child);
    if (auto* list = dynamic_cast<const engine::ListView*>(&node)) DrawScrollBar(cr, *list);
    if (faded) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, node.GetOpacity() / 255.0);
    }
    cairo_restore(cr);
    NoteFailure(cr, node);
}

void SceneRenderer::DrawLook(cairo_t* cr, const engine::Node& node, double width, double height) {
    if (auto* panel = dynamic_cast<const engine::Panel*>(&node)) {
        if (panel->HasBackgroundColor()) FillBox(cr, panel->GetBackgroundColor(), 1, width, height);
        DrawPicture(cr, m_tracker.PictureOf(node), width, height, 1);
    } else if (dynamic_cast<const engine::ImageView*>(&node)) {
        DrawPicture(cr, m_tracker.PictureOf(node), width, height, 1);
    } else if (auto* button = dynamic_cast<const engine::Button*>(&node)) {
        ShownText title;
        GetShownText(*button, title);
        const bool fade = title.style.alpha != 1.0;
        DrawControlLook(cr, fade ? button->GetNormalLook() : button->GetCurrentLook(), width,
                        height, title.style.alpha);
        m_text.Draw(cr, title.style, title.text, width, height);
    } else if (auto* box = dynamic_cast<const engine::CheckBox*>(&node)) {
        DrawControlLook(cr, box->GetCurrentLook(), width, height, box->IsBright() ? 1 : kDimFade);
    } else if (auto* field = dynamic_cast<const engine::TextField*>(&node)) {
        DrawTextField(cr, *field, width, height);
    } else if (auto* text = dynamic_cast<const engine::Text*>(&node)) {
        ShownText shown;
        GetShownText(*text, shown);
        m_text.Draw(cr, shown.style, shown.text, width, height);
    }
}

// Its text or placeholder; with the focus, a line along its foot and the caret after the
// text (before the placeholder).
void SceneRenderer::DrawTextField(cairo_t* cr, const engine::TextField& field, double width,
                                  double height) {
    ShownText shown;
    GetShownText(field, shown);
    const TextLayout layout = m_text.Layout(shown.style, shown.text, width, height, false);
    m_text.Draw(cr, shown.style, layout);
    if (!field.IsFocused()) return;
    SetColour(cr, kFocusColour);
    cairo_rectangle(cr, 0, height - kFocusLine, width, kFocusLine);
    cairo_fill(cr);
    if (!field.IsCaretShown()) return;
    TextLayout caret = layout;
    if (field.GetString().empty()) caret.lines.clear();
    double x = 0, baseline = 0;
    caret.CaretAt(shown.style.align, width, height, x, baseline);
    SetColour(cr, field.GetTextColor());
    cairo_rectangle(cr, x, baseline - layout.ascent, kCaretWidth, layout.ascent + layout.descent);
    cairo_fill(cr);
}

// A thin bar along the far edge while the items do not fit, placed as far along as the
// list has scrolled.
void SceneRenderer::DrawScrollBar(cairo_t* cr, const engine::ListView& list) {
    if (!list.IsScrollBarEnabled()) return;
    const bool vertical = list.GetDirection() == engine::ListDirection::kVertical;
    if (!vertical && list.GetDirection() != engine::ListDirection::kHorizontal) return;
    const engine::Size view = list.GetContentSize();
    const engine::Node* inner = list.GetInnerContainer();
    const double shown = vertical ? view.height : view.width;
    const double total = vertical ? inner->GetContentSize().height : inner->GetContentSize().width;
    if (total <= shown || shown <= 0) return;
    // How far the items have moved from their top (or left) position.
    const double offset =
        vertical ? inner->GetPosition().y - (shown - total) : -inner->GetPosition().x;
    const double length = std::max(kScrollBarWidth * 3, shown * shown / total);
    const double start = (shown - length) * std::clamp(offset / (total - shown), 0.0, 1.0);
    const double across = (vertical ? view.width : view.height) - kScrollBarWidth - 4;
    cairo_new_sub_path(cr);
    if (vertical)
        cairo_rectangle(cr, across, view.height - start - length, kScrollBarWidth, length);
    else
        cairo_rectangle(cr, start, 4, length, kScrollBarWidth);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_fill(cr);
}

// A look is a picture, or a plain colour when it names none.
void SceneRenderer::DrawControlLook(cairo_t* cr, const engine::Look& look, double width,
                                    double height, double alpha) {
    if (!look.strImage.empty())
        return DrawPicture(cr, m_pictures.Get(look.strImage), width, height, alpha);
    FillBox(cr, look.color, alpha, width, height);
}

// Stretched to the box; a node without a size shows the picture at its own size. Drawn
// from the picture's copy at the size it takes in the frame: upright, pixel for pixel.
void SceneRenderer::DrawPicture(cairo_t* cr, Picture* picture, double width, double height,
                                double alpha) {
    if (!picture) return;
    if (width <= 0 || height <= 0) width = picture->Width(), height = picture->Height();
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_save(cr);
    if (m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0) {
        double x = 0, y = 0;
        cairo_user_to_device(cr, &x, &y);
        const double left = std::floor(x), top = std::floor(y);
        cairo_surface_t* copy = picture->ScaledTo(width * m.xx, height * m.yy, x - left, y - top);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, copy, left, top);
        cairo_rectangle(cr, left, top, cairo_image_surface_get_width(copy),
                        cairo_image_surface_get_height(copy));
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
    } else {
        // Turned or mirrored (the spinner): the copy at the frame's scale, turned.
        const double w = std::max(1.0, std::round(width * std::hypot(m.xx, m.yx)));
        const double h = std::max(1.0, std::round(height * std::hypot(m.xy, m.yy)));
        cairo_scale(cr, width / w, height / h);
        cairo_set_source_surface(cr, picture->ScaledTo(w, h), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

}  // namespace render
