#include "platform/render/SceneRenderer.h"

#include <algorithm>
#include <numbers>

#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/engine/scene/ImageView.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Panel.h"
#include "platform/engine/scene/Text.h"
#include "platform/engine/scene/TextField.h"
#include "platform/log/PlatformLog.h"

namespace render {

namespace {

// A dim control without a look of its own for it shows its normal look faded, title too.
constexpr double kDimFade = 0.5;
constexpr double kScrollBarWidth = 6;

void SetColour(cairo_t* cr, engine::Color c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0 * alpha);
}

// A list's items outside its clipped view cost as much to draw as the ones inside: the
// renderer skips an item of a list whose box lies wholly outside the clip.
bool IsListItemOutsideClip(cairo_t* cr, const engine::Node& parent, const engine::Node& child) {
    auto* list = dynamic_cast<const engine::ListView*>(parent.GetParent());
    if (!list || list->GetInnerContainer() != &parent) return false;
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const engine::Rect box = child.GetBoundingBox();
    return box.MaxX() < x1 || box.MinX() > x2 || box.MaxY() < y1 || box.MinY() > y2;
}

TextStyle StyleOf(const engine::TextLook& look) {
    return {look.GetFontName(), look.GetFontSize(), look.GetTextColor(), 1.0,
            look.GetTextHorizontalAlignment()};
}

}  // namespace

void SceneRenderer::Draw(engine::Node& root, engine::Size design, Frame& frame) {
    root.RefreshLayout();
    m_vtLeftOut.clear();
    // A context in error stays so and draws nothing more; each attempt that fails at a node
    // leaves out one more, so this ends within as many attempts as there are nodes.
    while (DrawFrame(root, design, frame) != CAIRO_STATUS_SUCCESS && m_pFailed)
        m_vtLeftOut.push_back(m_pFailed);
    m_vtLeftOut.clear();
    m_pFailed = nullptr;
    cairo_surface_flush(frame.Surface());
}

cairo_status_t SceneRenderer::DrawFrame(engine::Node& root, engine::Size design, Frame& frame) {
    m_pFailed = nullptr;
    cairo_t* cr = cairo_create(frame.Surface());
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    if (design.width > 0 && design.height > 0) {
        const double scale =
            std::min(frame.Width() / double(design.width), frame.Height() / double(design.height));
        // Design space has its origin at the bottom-left with y up; the frame's is top-left.
        cairo_translate(cr, (frame.Width() - design.width * scale) / 2,
                        (frame.Height() + design.height * scale) / 2);
        cairo_scale(cr, scale, -scale);
        cairo_rectangle(cr, 0, 0, design.width, design.height);
        cairo_clip(cr);
        DrawNode(cr, root);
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
    const engine::Size size = node.GetContentSize();
    const engine::Vec2 pos = node.GetPosition();
    const engine::Vec2 anchor = node.GetAnchorPoint();
    cairo_save(cr);
    cairo_translate(cr, pos.x, pos.y);
    // Clockwise degrees in a y-up space.
    cairo_rotate(cr, -node.GetRotation() * std::numbers::pi / 180.0);
    if (node.GetScaleX() == 0 || node.GetScaleY() == 0) return cairo_restore(cr);
    cairo_scale(cr, node.GetScaleX(), node.GetScaleY());
    cairo_translate(cr, -anchor.x * size.width, -anchor.y * size.height);
    if (auto* widget = dynamic_cast<const engine::Widget*>(&node)) {
        const double zoom = widget->GetPressedZoom();
        cairo_translate(cr, size.width / 2, size.height / 2);
        cairo_scale(cr, zoom, zoom);
        cairo_translate(cr, -size.width / 2, -size.height / 2);
    }

    // A half-faded node fades as one picture, not child by child.
    const bool faded = node.GetOpacity() < 255;
    if (faded) cairo_push_group(cr);
    if (node.IsClippingEnabled()) {
        cairo_rectangle(cr, 0, 0, size.width, size.height);
        cairo_clip(cr);
    }
    NoteFailure(cr, node);
    const auto children = node.GetChildrenInDrawOrder();
    auto child = children.begin();
    for (; child != children.end() && (*child)->GetLocalZOrder() < 0; ++child)
        if (!IsListItemOutsideClip(cr, node, **child)) DrawNode(cr, **child);
    cairo_save(cr);
    cairo_translate(cr, 0, size.height);
    cairo_scale(cr, 1, -1);
    DrawLook(cr, node, size.width, size.height);
    cairo_restore(cr);
    NoteFailure(cr, node);
    for (; child != children.end(); ++child)
        if (!IsListItemOutsideClip(cr, node, **child)) DrawNode(cr, **child);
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
        if (panel->HasBackgroundColor()) {
            SetColour(cr, panel->GetBackgroundColor());
            cairo_rectangle(cr, 0, 0, width, height);
            cairo_fill(cr);
        }
        DrawPicture(cr, m_pictures.Get(panel->GetBackgroundImage()), width, height, 1);
    } else if (auto* image = dynamic_cast<const engine::ImageView*>(&node)) {
        DrawPicture(cr, m_pictures.Get(image->GetTexture()), width, height, 1);
    } else if (auto* button = dynamic_cast<const engine::Button*>(&node)) {
        const bool fade = !button->IsBright() && button->GetDisabledLook() == engine::Look{};
        const double alpha = fade ? kDimFade : 1.0;
        DrawControlLook(cr, fade ? button->GetNormalLook() : button->GetCurrentLook(), width,
                        height, alpha);
        TextStyle style{button->GetTitleFontName(), button->GetTitleFontSize(),
                        button->GetTitleColor(), alpha, engine::TextAlign::kCenter};
        m_text.Draw(cr, style, button->GetTitleText(), width, height);
    } else if (auto* box = dynamic_cast<const engine::CheckBox*>(&node)) {
        DrawControlLook(cr, box->GetCurrentLook(), width, height, box->IsBright() ? 1 : kDimFade);
    } else if (auto* field = dynamic_cast<const engine::TextField*>(&node)) {
        const bool empty = field->GetString().empty();
        TextStyle style = StyleOf(*field);
        if (empty) style.color = field->GetPlaceHolderColor();
        // One line: a field never wraps what is typed.
        m_text.Draw(cr, style, empty ? field->GetPlaceHolder() : field->GetDisplayText(), width,
                    height, false);
    } else if (auto* text = dynamic_cast<const engine::Text*>(&node)) {
        m_text.Draw(cr, StyleOf(*text), text->GetString(), width, height);
    }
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
    SetColour(cr, look.color, alpha);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_fill(cr);
}

// Stretched to the box; a node without a size shows the picture at its own size.
void SceneRenderer::DrawPicture(cairo_t* cr, cairo_surface_t* picture, double width, double height,
                                double alpha) {
    if (!picture) return;
    const int w = cairo_image_surface_get_width(picture);
    const int h = cairo_image_surface_get_height(picture);
    cairo_save(cr);
    if (width > 0 && height > 0) cairo_scale(cr, width / w, height / h);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Padded and clipped, so a stretched picture keeps hard edges instead of fading out.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

}  // namespace render
