#include "platform/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// The pixels a rectangle of cr's user space covers whole, where cr is upright; else none.
PixelRect WholePixels(cairo_t* cr, double width, double height) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0) return {};
    double x0 = m.x0, x1 = m.x0 + m.xx * width, y0 = m.y0, y1 = m.y0 + m.yy * height;
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    // Kept within int; far beyond any frame.
    constexpr double kFar = 1 << 24;
    const int left = int(std::ceil(std::clamp(x0, -kFar, kFar)));
    const int top = int(std::ceil(std::clamp(y0, -kFar, kFar)));
    const int right = int(std::floor(std::clamp(x1, -kFar, kFar)));
    const int bottom = int(std::floor(std::clamp(y1, -kFar, kFar)));
    return right > left && bottom > top ? PixelRect{left, top, right - left, bottom - top}
                                        : PixelRect{};
}

// Pixels of a copy without alpha into a target with it: set opaque, two at a time.
void CopyOpaque(uint32_t* out, const uint32_t* in, int count) {
    int x = 0;
    for (; x + 2 <= count; x += 2) {
        uint64_t two;
        std::memcpy(&two, in + x, 8);
        two |= 0xFF000000FF000000ull;
        std::memcpy(out + x, &two, 8);
    }
    for (; x < count; ++x) out[x] = in[x] | 0xFF000000u;
}

// Clips cr to the region, given in the frame's pixels.
void ClipTo(cairo_t* cr, const cairo_region_t* region) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_identity_matrix(cr);
    cairo_new_path(cr);
    for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr);
    cairo_set_matrix(cr, &m);
}

cairo_rectangle_int_t ToCairo(const PixelRect& r) {
    return {r.x, r.y, r.width, r.height};
}

// The part of `box` that `hidden` leaves (all of it without one).
cairo_region_t* Visible(const PixelRect& box, const cairo_region_t* hidden) {
    const cairo_rectangle_int_t whole = ToCairo(box);
    cairo_region_t* visible = cairo_region_create_rectangle(&whole);
    if (hidden) cairo_region_subtract(visible, hidden);
    return visible;
}

// Hides it all.
bool HidesAll(const cairo_region_t* hidden, const PixelRect& box) {
    const cairo_rectangle_int_t whole = ToCairo(box);
    return hidden && cairo_region_contains_rectangle(hidden, &whole) == CAIRO_REGION_OVERLAP_IN;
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
    if (!child.IsVisible() || child.GetOpacity() != 255 || child.GetRotation() != 0) return false;
    const engine::Rect box = child.GetBoundingBox();
    if (!(box.MinX() <= x1 && box.MinY() <= y1 && box.MaxX() >= x2 && box.MaxY() >= y2))
        return false;
    auto* panel = As<engine::Panel>(child);
    return panel && panel->HasBackgroundColor() && panel->GetBackgroundColor().a == 255;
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
    if (region) {
        m_pRegionPixels = cairo_region_create();
        for (const PixelRect& r : region->Rects()) {
            const cairo_rectangle_int_t rect = ToCairo(r);
            cairo_region_union_rectangle(m_pRegionPixels, &rect);
        }
    }
    // A context in error stays so and draws nothing more; each attempt that fails at a node
    // leaves out one more, so this ends within as many attempts as there are nodes.
    while (DrawFrame(root, showAll, frame, region) != CAIRO_STATUS_SUCCESS && m_pFailed)
        m_vtLeftOut.push_back(m_pFailed);
    m_vtLeftOut.clear();
    m_pFailed = nullptr;
    m_pRegion = nullptr;
    if (m_pRegionPixels) cairo_region_destroy(m_pRegionPixels);
    m_pRegionPixels = nullptr;
    cairo_surface_flush(frame.Surface());
}

bool SceneRenderer::CoversDesignArea(const engine::Node& root, engine::Size design) {
    // Down the chain of nodes that draw nothing themselves to the first that draws.
    const engine::Node* node = &root;
    while (node && node->IsVisible() && node->GetOpacity() == 255 && node->GetRotation() == 0) {
        if (auto* panel = As<engine::Panel>(*node)) {
            const Picture* picture = m_pictures.Get(panel->GetBackgroundImage());
            const bool opaque =
                (panel->HasBackgroundColor() && panel->GetBackgroundColor().a == 255) ||
                (picture && picture->IsOpaque());
            const engine::Rect box = panel->GetWorldBoundingBox();
            return opaque && box.MinX() <= 0 && box.MinY() <= 0 && box.MaxX() >= design.width &&
                   box.MaxY() >= design.height;
        }
        if (As<engine::Widget>(*node) || node->IsClippingEnabled()) return false;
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
        const PixelRect covered = Covered(showAll);
        const PixelRect whole{0, 0, frame.Width(), frame.Height()};
        if (CoversDesignArea(root, design)) {
            // No spare sides where the design area fills the frame.
            if (covered.Intersection(whole) != whole) {
                cairo_rectangle(cr, 0, 0, frame.Width(), frame.Height());
                cairo_rectangle(cr, covered.x, covered.y, covered.width, covered.height);
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                cairo_fill(cr);
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            }
        } else {
            cairo_paint(cr);
        }
        EnterDesignSpace(cr, showAll);
        cairo_rectangle(cr, 0, 0, design.width, design.height);
        cairo_clip(cr);
        // First where each colour and picture goes and what it hides, then the drawing, of
        // each only what nothing opaque drawn later covers.
        m_whole = Covered(showAll).Intersection({0, 0, frame.Width(), frame.Height()});
        ClearPaints();
        m_bNoting = true;
        m_nFaded = 0;
        DrawNode(cr, root);
        m_bNoting = false;
        FindHidden();
        m_nPaint = 0;
        m_whole = Covered(showAll).Intersection({0, 0, frame.Width(), frame.Height()});
        if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) DrawNode(cr, root);
        ClearPaints();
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

void SceneRenderer::FindHidden() {
    m_vtHidden.assign(m_vtPaints.size(), nullptr);
    cairo_region_t* opaque = cairo_region_create();
    for (size_t i = m_vtPaints.size(); i-- > 0;) {
        const PaintBox& paint = m_vtPaints[i];
        const cairo_rectangle_int_t box = ToCairo(paint.box);
        if (!paint.box.IsEmpty() &&
            cairo_region_contains_rectangle(opaque, &box) != CAIRO_REGION_OVERLAP_OUT) {
            m_vtHidden[i] = cairo_region_create_rectangle(&box);
            cairo_region_intersect(m_vtHidden[i], opaque);
        }
        if (!paint.hides.IsEmpty()) {
            const cairo_rectangle_int_t hides = ToCairo(paint.hides);
            cairo_region_union_rectangle(opaque, &hides);
        }
    }
    cairo_region_destroy(opaque);
}

void SceneRenderer::ClearPaints() {
    for (cairo_region_t* hidden : m_vtHidden)
        if (hidden) cairo_region_destroy(hidden);
    m_vtHidden.clear();
    for (const PaintBox& paint : m_vtPaints)
        if (paint.copy) cairo_surface_destroy(paint.copy);
    m_vtPaints.clear();
    m_nPaint = 0;
}

void SceneRenderer::Note(PaintBox paint) {
    // What a half-faded group draws shows through; a clip that cuts a pixel lets it show too.
    paint.hides = m_nFaded ? PixelRect{} : paint.hides.Intersection(m_whole);
    if (paint.copy) cairo_surface_reference(paint.copy);
    m_vtPaints.push_back(paint);
}

const SceneRenderer::PaintBox& SceneRenderer::Next(const cairo_region_t*& hidden) {
    static const PaintBox kNone;
    const size_t index = m_nPaint++;
    hidden = index < m_vtHidden.size() ? m_vtHidden[index] : nullptr;
    return index < m_vtPaints.size() ? m_vtPaints[index] : kNone;
}

bool SceneRenderer::CopyPixels(cairo_t* cr, cairo_surface_t* copy, int left, int top,
                               const cairo_region_t* region) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    const cairo_format_t to = cairo_image_surface_get_format(target);
    const cairo_format_t from = cairo_image_surface_get_format(copy);
    const auto pixels32 = [](cairo_format_t f) {
        return f == CAIRO_FORMAT_ARGB32 || f == CAIRO_FORMAT_RGB24;
    };
    if (!pixels32(to) || !pixels32(from)) return false;
    // A copy without alpha leaves its fourth byte unset: an opaque target's pixels have it set.
    const bool setAlpha = from == CAIRO_FORMAT_RGB24 && to == CAIRO_FORMAT_ARGB32;
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(target, &ox, &oy);
    // Within the target and the copy, and within what a Redraw draws.
    cairo_region_t* copied = cairo_region_copy(region);
    const cairo_rectangle_int_t within = {int(-ox), int(-oy), cairo_image_surface_get_width(target),
                                          cairo_image_surface_get_height(target)};
    const cairo_rectangle_int_t source = {left, top, cairo_image_surface_get_width(copy),
                                          cairo_image_surface_get_height(copy)};
    cairo_region_intersect_rectangle(copied, &within);
    cairo_region_intersect_rectangle(copied, &source);
    if (m_pRegionPixels) cairo_region_intersect(copied, m_pRegionPixels);
    cairo_surface_flush(target);
    unsigned char* to0 = cairo_image_surface_get_data(target);
    const int toStride = cairo_image_surface_get_stride(target);
    const unsigned char* from0 = cairo_image_surface_get_data(copy);
    const int fromStride = cairo_image_surface_get_stride(copy);
    for (int i = 0, n = cairo_region_num_rectangles(copied); i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(copied, i, &r);
        const int tx = r.x + int(ox), ty = r.y + int(oy);
        for (int y = 0; y < r.height; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(to0 + size_t(ty + y) * toStride) + tx;
            const auto* in =
                reinterpret_cast<const uint32_t*>(from0 + size_t(r.y + y - top) * fromStride) +
                (r.x - left);
            if (setAlpha)
                CopyOpaque(out, in, r.width);
            else
                std::memcpy(out, in, size_t(r.width) * 4);
        }
        cairo_surface_mark_dirty_rectangle(target, tx, ty, r.width, r.height);
    }

    cairo_region_destroy(copied);
    return true;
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
    if (faded) {
        if (!m_bNoting) cairo_push_group(cr);
        ++m_nFaded;
    }
    const PixelRect whole = m_whole;
    if (node.IsClippingEnabled()) {
        cairo_rectangle(cr, 0, 0, size.width, size.height);
        cairo_clip(cr);
        m_whole = m_whole.Intersection(WholePixels(cr, size.width, size.height));
    }
    NoteFailure(cr, node);
    // A list's items outside its clipped view cost as much to draw as the ones inside: an
    // item whose box lies wholly outside the clip is skipped.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const bool leaf = node.GetChildren().empty();
    if (!leaf) cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    // Whether the children are a list's items, asked once of the first of them.
    const bool items = !leaf && IsListItem(node, *node.GetChildren().front());
    auto shown = [&](const engine::Node& child) {
        if (!items) return true;
        const engine::Rect box = child.GetBoundingBox();
        return !(box.MaxX() < x1 || box.MinX() > x2 || box.MaxY() < y1 || box.MinY() > y2);
    };
    const auto children = leaf ? std::vector<engine::Node*>{} : node.GetChildrenInDrawOrder();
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
    if (auto* list = As<engine::ListView>(node); list && !m_bNoting) DrawScrollBar(cr, *list);
    if (faded) {
        --m_nFaded;
        if (!m_bNoting) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, node.GetOpacity() / 255.0);
        }
    }
    m_whole = whole;
    cairo_restore(cr);
    NoteFailure(cr, node);
}

void SceneRenderer::DrawLook(cairo_t* cr, const engine::Node& node, double width, double height) {
    if (auto* panel = As<engine::Panel>(node)) {
        if (panel->HasBackgroundColor()) FillBox(cr, panel->GetBackgroundColor(), 1, width, height);
        DrawPicture(cr, m_tracker.PictureOf(node), width, height, 1);
    } else if (As<engine::ImageView>(node)) {
        DrawPicture(cr, m_tracker.PictureOf(node), width, height, 1);
    } else if (auto* button = As<engine::Button>(node)) {
        ShownText title;
        GetShownText(*button, title);
        const bool fade = title.style.alpha != 1.0;
        DrawControlLook(cr, fade ? button->GetNormalLook() : button->GetCurrentLook(), width,
                        height, title.style.alpha);
        if (!m_bNoting) m_text.Draw(cr, title.style, title.text, width, height, true, &m_whole);
    } else if (auto* box = As<engine::CheckBox>(node)) {
        DrawControlLook(cr, box->GetCurrentLook(), width, height, box->IsBright() ? 1 : kDimFade);
    } else if (m_bNoting) {
        // Texts and fields hide nothing.
    } else if (auto* field = As<engine::TextField>(node)) {
        DrawTextField(cr, *field, width, height);
    } else if (auto* text = As<engine::Text>(node)) {
        ShownText shown;
        GetShownText(*text, shown);
        m_text.Draw(cr, shown.style, shown.text, width, height, true, &m_whole);
    }
}

// Its text or placeholder; with the focus, a line along its foot and the caret after the
// text (before the placeholder).
void SceneRenderer::DrawTextField(cairo_t* cr, const engine::TextField& field, double width,
                                  double height) {
    ShownText shown;
    GetShownText(field, shown);
    const auto layout = m_text.Layout(shown.style, shown.text, width, height, false);
    m_text.Draw(cr, shown.style, *layout, &m_whole);
    if (!field.IsFocused()) return;
    SetColour(cr, kFocusColour);
    cairo_rectangle(cr, 0, height - kFocusLine, width, kFocusLine);
    cairo_fill(cr);
    if (!field.IsCaretShown()) return;
    TextLayout caret = *layout;
    if (field.GetString().empty()) caret.lines.clear();
    double x = 0, baseline = 0;
    caret.CaretAt(shown.style.align, width, height, x, baseline);
    SetColour(cr, field.GetTextColor());
    cairo_rectangle(cr, x, baseline - layout->ascent, kCaretWidth,
                    layout->ascent + layout->descent);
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

// A colour over the box; where opaque pixels drawn later hide part of it, only the rest, as
// rectangles of their own rather than through a clip: cairo blends a clip's edge pixels a
// little differently, and a rectangle cut along whole pixels keeps its edges exactly.
void SceneRenderer::FillBox(cairo_t* cr, engine::Color c, double alpha, double width,
                            double height) {
    if (c.a == 0 || alpha == 0) return;  // nothing to see
    const PixelRect box = DeviceBox(cr, 0, 0, width, height);
    if (m_bNoting) {
        const bool opaque = c.a == 255 && alpha >= 1;
        return Note({box, opaque ? WholePixels(cr, width, height) : PixelRect{}, nullptr, {}});
    }
    const cairo_region_t* hidden = nullptr;
    Next(hidden);
    if (HidesAll(hidden, box)) return;
    SetColour(cr, c, alpha);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (!hidden || m.xy != 0 || m.yx != 0) {
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_fill(cr);
        return;
    }
    // The rectangle's corners as cairo puts them, in 1/256 of a pixel: its first corner, and
    // the far one a transformed width and height from it.
    auto fixed = [](double v) { return std::nearbyint(v * 256); };
    double x0 = fixed(m.x0), y0 = fixed(m.y0);
    double x1 = x0 + fixed(m.xx * width), y1 = y0 + fixed(m.yy * height);
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    cairo_region_t* visible = Visible(box, hidden);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    for (int i = 0, n = cairo_region_num_rectangles(visible); i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(visible, i, &r);
        const double left = std::max(x0, r.x * 256.0),
                     right = std::min(x1, (r.x + r.width) * 256.0);
        const double top = std::max(y0, r.y * 256.0),
                     bottom = std::min(y1, (r.y + r.height) * 256.0);
        if (right > left && bottom > top)
            cairo_rectangle(cr, left / 256, top / 256, (right - left) / 256, (bottom - top) / 256);
    }
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_region_destroy(visible);
}

// Stretched to the box; a node without a size shows the picture at its own size. Drawn
// from the picture's copy at the size it takes in the frame: upright, pixel for pixel, its
// opaque part copied (what blending would give there) and the rest blended.
void SceneRenderer::DrawPicture(cairo_t* cr, Picture* picture, double width, double height,
                                double alpha) {
    if (!picture) return;
    if (width <= 0 || height <= 0) width = picture->Width(), height = picture->Height();
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0) {
        if (m_bNoting) {
            double x = 0, y = 0;
            cairo_user_to_device(cr, &x, &y);
            const double left = std::floor(x), top = std::floor(y);
            const Picture::Copy& copy =
                picture->ScaledTo(width * m.xx, height * m.yy, x - left, y - top);
            const PixelRect box{int(left), int(top), cairo_image_surface_get_width(copy.surface),
                                cairo_image_surface_get_height(copy.surface)};
            const PixelRect opaque = alpha >= 1
                                         ? PixelRect{box.x + copy.opaque.x, box.y + copy.opaque.y,
                                                     copy.opaque.width, copy.opaque.height}
                                               .Intersection(m_whole)
                                         : PixelRect{};
            return Note({box, opaque, copy.surface, opaque});
        }
        const cairo_region_t* hidden = nullptr;
        const PaintBox& paint = Next(hidden);
        const PixelRect& box = paint.box;
        if (!paint.copy || HidesAll(hidden, box)) return;
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, paint.copy, box.x, box.y);
        if (!hidden && paint.opaque.IsEmpty()) {
            cairo_rectangle(cr, box.x, box.y, box.width, box.height);
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, alpha);
        } else {
            cairo_region_t* blended = Visible(box, hidden);
            const cairo_rectangle_int_t core = ToCairo(paint.opaque);
            cairo_region_t* copied = cairo_region_create_rectangle(&core);
            cairo_region_intersect(copied, blended);
            cairo_region_subtract_rectangle(blended, &core);
            if (!cairo_region_is_empty(copied) &&
                !CopyPixels(cr, paint.copy, box.x, box.y, copied)) {
                cairo_save(cr);
                ClipTo(cr, copied);
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                cairo_paint(cr);
                cairo_restore(cr);
            }
            if (!cairo_region_is_empty(blended)) {
                ClipTo(cr, blended);
                cairo_paint_with_alpha(cr, alpha);
            }
            cairo_region_destroy(copied);
            cairo_region_destroy(blended);
        }
        cairo_restore(cr);
    } else {
        // Turned or mirrored (the spinner): the copy at the frame's scale, turned.
        if (m_bNoting) return Note({DeviceBox(cr, 0, 0, width, height), {}, nullptr, {}});
        const cairo_region_t* hidden = nullptr;
        Next(hidden);
        cairo_save(cr);
        if (hidden) {
            cairo_region_t* visible = Visible(DeviceBox(cr, 0, 0, width, height), hidden);
            ClipTo(cr, visible);
            cairo_region_destroy(visible);
        }
        const double w = std::max(1.0, std::round(width * std::hypot(m.xx, m.yx)));
        const double h = std::max(1.0, std::round(height * std::hypot(m.xy, m.yy)));
        cairo_scale(cr, width / w, height / h);
        cairo_set_source_surface(cr, picture->ScaledTo(w, h).surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }
}

}  // namespace render
