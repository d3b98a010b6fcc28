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

// The corners of the rectangle (0, 0, width, height) of cr's user space, upright, as cairo
// puts them in the device space: in 1/256 of a pixel, the first corner and the far one a
// transformed width and height from it (as a path's relative lines go).
struct FixedBox {
    double x0, y0, x1, y1;
    bool OnWholePixels() const {
        return std::fmod(x0, 256) == 0 && std::fmod(y0, 256) == 0 && std::fmod(x1, 256) == 0 &&
               std::fmod(y1, 256) == 0;
    }
    PixelRect Pixels() const {
        return {int(x0 / 256), int(y0 / 256), int((x1 - x0) / 256), int((y1 - y0) / 256)};
    }
};
FixedBox FixedCorners(const cairo_matrix_t& m, double width, double height) {
    auto fixed = [](double v) { return std::nearbyint(v * 256); };
    double x0 = fixed(m.x0), y0 = fixed(m.y0);
    double x1 = x0 + fixed(m.xx * width), y1 = y0 + fixed(m.yy * height);
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    return {x0, y0, x1, y1};
}

// The rectangle (0, 0, width, height) of cr's user space lies on whole pixels.
bool OnWholePixels(cairo_t* cr, double width, double height) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    return m.xy == 0 && m.yx == 0 && FixedCorners(m, width, height).OnWholePixels();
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

// cr then draws in design space within the design area; the frame's pixels that area covers
// whole.
PixelRect EnterDesignArea(cairo_t* cr, const engine::ShowAll& area, const image::Image& frame) {
    EnterDesignSpace(cr, area);
    cairo_rectangle(cr, 0, 0, area.design.width, area.design.height);
    cairo_clip(cr);
    return Covered(area).Intersection({0, 0, frame.Width(), frame.Height()});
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
    const size_t bands = BandsFor(frame);
    // A context in error stays so and draws nothing more; each attempt that fails at a node
    // leaves out one more, so this ends within as many attempts as there are nodes.
    while (DrawFrame(root, showAll, frame, bands) != CAIRO_STATUS_SUCCESS && m_pFailed)
        m_vtLeftOut.push_back(m_pFailed);
    m_vtLeftOut.clear();
    m_pFailed = nullptr;
    m_pRegion = nullptr;
    if (m_pRegionPixels) cairo_region_destroy(m_pRegionPixels);
    m_pRegionPixels = nullptr;
    cairo_surface_flush(frame.Surface());
}

size_t SceneRenderer::BandsFor(const image::Image& frame) const {
    // Below this many pixels a band costs more to hand out than it saves.
    constexpr int64_t kBandPixels = int64_t(1) << 17;
    int64_t area = int64_t(frame.Width()) * frame.Height();
    if (m_pRegion) {
        area = 0;
        for (const PixelRect& r : m_pRegion->Rects()) area += r.Area();
    }
    // Two bands a thread, so that a thread done with a light band takes another.
    const int64_t most = m_nBandHelpers ? (int64_t(m_nBandHelpers) + 1) * 2 : 1;
    return size_t(std::clamp<int64_t>(area / kBandPixels, 1, most));
}

BandWorkers& SceneRenderer::Workers() {
    if (!m_workers) m_workers = std::make_unique<BandWorkers>(m_nBandHelpers);
    return *m_workers;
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
                                        image::Image& frame, size_t bands) {
    m_pFailed = nullptr;
    if (bands > 1) Workers().Prepare();
    cairo_status_t status = PlanFrame(root, showAll, frame);
    m_nLastBands = m_plan.IsBanded() ? bands : 0;
    if (status == CAIRO_STATUS_SUCCESS && !m_plan.IsBanded()) {
        status = DrawTree(root, showAll, frame);
    } else if (status == CAIRO_STATUS_SUCCESS) {
        // The bands split the rows the drawing touches.
        PixelRect area{0, 0, frame.Width(), frame.Height()};
        if (m_pRegion) {
            area = {};
            for (const PixelRect& r : m_pRegion->Rects()) area = area.Union(r);
        }
        std::vector<cairo_status_t> statuses(bands, CAIRO_STATUS_SUCCESS);
        std::vector<const engine::Node*> failed(bands, nullptr);
        cairo_surface_flush(frame.Surface());
        auto drawBand = [&](size_t i) {
            const int top = area.y + int(int64_t(area.height) * int64_t(i) / int64_t(bands));
            const int bottom = area.y + int(int64_t(area.height) * int64_t(i + 1) / int64_t(bands));
            statuses[i] = PaintBand(m_plan, frame, {area.x, top, area.width, bottom - top},
                                    m_pRegionPixels, failed[i]);
        };
        if (bands > 1)
            Workers().Run(bands, drawBand);
        else
            drawBand(0);
        cairo_surface_mark_dirty(frame.Surface());
        for (size_t i = 0; i < bands && status == CAIRO_STATUS_SUCCESS; ++i) {
            status = statuses[i];
            m_pFailed = failed[i];
        }
    }
    m_plan.Clear();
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

// Black on the spare sides, and under a scene that leaves the design area uncovered; pixels
// the area covers in part are blacked too, as the area's edge blends over them.
void SceneRenderer::PlanBlack(const engine::Node& root, const engine::ShowAll& showAll,
                              const image::Image& frame) {
    const PixelRect whole{0, 0, frame.Width(), frame.Height()};
    BandStep black;
    black.kind = BandStep::Kind::kFill;
    black.box = black.clip = whole;
    black.colour = PixmanColour(0, 0, 0, 1);
    const PixelRect inside =
        showAll.HasDesign() ? Covered(showAll).Intersection(whole) : PixelRect{};
    if (inside.IsEmpty() || !CoversDesignArea(root, showAll.design)) {
        black.rects = {whole};
    } else {
        // The frame around the design area, where there is any.
        black.rects = {{0, 0, whole.width, inside.y},
                       {0, inside.Bottom(), whole.width, whole.height - inside.Bottom()},
                       {0, inside.y, inside.x, inside.height},
                       {inside.Right(), inside.y, whole.width - inside.Right(), inside.height}};
        std::erase_if(black.rects, [](const PixelRect& r) { return r.IsEmpty(); });
    }
    m_plan.black = black.rects;
    if (!black.rects.empty()) m_plan.steps.push_back(std::move(black));
}

cairo_status_t SceneRenderer::PlanFrame(engine::Node& root, const engine::ShowAll& showAll,
                                        image::Image& frame) {
    m_plan.Clear();
    PlanBlack(root, showAll, frame);
    if (!showAll.HasDesign()) return CAIRO_STATUS_SUCCESS;
    cairo_t* cr = cairo_create(frame.Surface());
    ClipToRegion(cr);
    if (Covered(showAll) != Touched(showAll)) m_plan.cutting = true;
    // Where each colour, picture and text goes and what each colour and picture hides, so
    // that the drawing draws of each only what nothing opaque drawn later covers.
    FramePass pass;
    pass.noting = true;
    pass.whole = EnterDesignArea(cr, showAll, frame);
    DrawNode(pass, cr, root);
    FindHidden();
    // A colour on whole pixels fills what the later paints leave of it.
    for (BandStep& step : m_plan.steps) {
        const cairo_region_t* hidden =
            step.kind == BandStep::Kind::kFill && step.index != BandStep::kNoPaint
                ? m_plan.hidden[step.index]
                : nullptr;
        if (!hidden) continue;
        cairo_region_t* visible = Visible(step.rects.front(), hidden);
        step.rects.clear();
        for (int i = 0, n = cairo_region_num_rectangles(visible); i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(visible, i, &r);
            step.rects.push_back({r.x, r.y, r.width, r.height});
        }
        cairo_region_destroy(visible);
    }
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    m_pFailed = pass.failed;
    return status;
}

void SceneRenderer::ClipToRegion(cairo_t* cr) const {
    if (!m_pRegion) return;
    for (const PixelRect& r : m_pRegion->Rects()) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
}

cairo_status_t SceneRenderer::DrawTree(engine::Node& root, const engine::ShowAll& showAll,
                                       image::Image& frame) {
    cairo_t* cr = cairo_create(frame.Surface());
    ClipToRegion(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const PixelRect& r : m_plan.black) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_fill(cr);
    FramePass pass;
    pass.whole = EnterDesignArea(cr, showAll, frame);
    DrawNode(pass, cr, root);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    m_pFailed = pass.failed;
    return status;
}

void SceneRenderer::FindHidden() {
    m_plan.hidden.assign(m_plan.paints.size(), nullptr);
    cairo_region_t* opaque = cairo_region_create();
    for (size_t i = m_plan.paints.size(); i-- > 0;) {
        const PaintBox& paint = m_plan.paints[i];
        const cairo_rectangle_int_t box = ToCairo(paint.box);
        if (!paint.box.IsEmpty() &&
            cairo_region_contains_rectangle(opaque, &box) != CAIRO_REGION_OVERLAP_OUT) {
            m_plan.hidden[i] = cairo_region_create_rectangle(&box);
            cairo_region_intersect(m_plan.hidden[i], opaque);
        }
        if (!paint.hides.IsEmpty()) {
            const cairo_rectangle_int_t hides = ToCairo(paint.hides);
            cairo_region_union_rectangle(opaque, &hides);
        }
    }
    cairo_region_destroy(opaque);
}

void SceneRenderer::Note(FramePass& pass, PaintBox paint) {
    // What a half-faded group draws shows through; a clip that cuts a pixel lets it show too.
    paint.hides = pass.faded ? PixelRect{} : paint.hides.Intersection(pass.whole);
    m_plan.paints.push_back(std::move(paint));
}

void SceneRenderer::PlanCairo(const FramePass& pass, cairo_t* cr, PixelRect box,
                              std::function<void(cairo_t*)> draw) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0) m_plan.turned = true;
    BandStep step;
    step.box = box;
    step.clip = pass.whole;
    step.node = pass.node;
    step.draw = [m, draw = std::move(draw)](cairo_t* at) {
        cairo_set_matrix(at, &m);
        draw(at);
    };
    m_plan.steps.push_back(std::move(step));
}

void SceneRenderer::NoteText(FramePass& pass, cairo_t* cr, const TextStyle& style,
                             std::shared_ptr<const TextLayout> layout) {
    // Inside a half-faded group the target is the group's, where no kept coverage lies.
    PreparedText text =
        m_text.Prepare(cr, style, std::move(layout), pass.faded ? nullptr : &pass.whole);
    const size_t index = m_plan.texts.size();
    if (text.mask) {
        BandStep step;
        step.kind = BandStep::Kind::kMask;
        step.box = {int(text.maskX), int(text.maskY),
                    cairo_image_surface_get_width(text.mask.get()),
                    cairo_image_surface_get_height(text.mask.get())};
        step.colour = PixmanColour(text.red, text.green, text.blue, text.alpha);
        step.index = index;
        m_plan.steps.push_back(std::move(step));
    } else if (text.layout && !text.layout->lines.empty()) {
        PlanCairo(pass, cr, DeviceBox(cr, text.layout->InkBox(style.size)),
                  [this, index](cairo_t* at) { TextPainter::Paint(at, m_plan.texts[index]); });
    }
    m_plan.texts.push_back(std::move(text));
}

const PaintBox& SceneRenderer::NextPaint(FramePass& pass, const cairo_region_t*& hidden) const {
    static const PaintBox kNone;
    const size_t index = pass.paint++;
    hidden = index < m_plan.hidden.size() ? m_plan.hidden[index] : nullptr;
    return index < m_plan.paints.size() ? m_plan.paints[index] : kNone;
}

const PreparedText& SceneRenderer::NextText(FramePass& pass) const {
    static const PreparedText kNone;
    const size_t index = pass.text++;
    return index < m_plan.texts.size() ? m_plan.texts[index] : kNone;
}

bool SceneRenderer::CopyPixels(cairo_t* cr, cairo_surface_t* copy, int left, int top,
                               const cairo_region_t* region) const {
    cairo_surface_t* target = cairo_get_group_target(cr);
    cairo_surface_flush(target);
    if (!CopyRows(target, copy, left, top, region, m_pRegionPixels)) return false;
    cairo_surface_mark_dirty(target);
    return true;
}

void SceneRenderer::NoteFailure(FramePass& pass, cairo_t* cr, const engine::Node& node) {
    if (!pass.failed && cairo_status(cr) != CAIRO_STATUS_SUCCESS) pass.failed = &node;
}

void SceneRenderer::DrawNode(FramePass& pass, cairo_t* cr, const engine::Node& node) {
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
        if (pass.noting)
            m_plan.faded = true;
        else
            cairo_push_group(cr);
        ++pass.faded;
    }
    const PixelRect whole = pass.whole;
    if (node.IsClippingEnabled()) {
        if (pass.noting && !OnWholePixels(cr, size.width, size.height)) m_plan.cutting = true;
        cairo_rectangle(cr, 0, 0, size.width, size.height);
        cairo_clip(cr);
        pass.whole = pass.whole.Intersection(WholePixels(cr, size.width, size.height));
    }
    NoteFailure(pass, cr, node);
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
        if (shown(**child)) DrawNode(pass, cr, **child);
    pass.node = &node;
    if (!lookHidden) {
        cairo_save(cr);
        EnterLookSpace(cr, size);
        DrawLook(pass, cr, node, size.width, size.height);
        cairo_restore(cr);
    }
    NoteFailure(pass, cr, node);
    for (; child != children.end(); ++child)
        if (shown(**child)) DrawNode(pass, cr, **child);
    pass.node = &node;
    if (auto* list = As<engine::ListView>(node)) {
        if (!pass.noting)
            DrawScrollBar(cr, *list);
        else if (list->IsScrollBarEnabled())
            PlanCairo(pass, cr, DeviceBox(cr, 0, 0, size.width, size.height),
                      [list](cairo_t* at) { DrawScrollBar(at, *list); });
    }
    if (faded) {
        --pass.faded;
        if (!pass.noting) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, node.GetOpacity() / 255.0);
        }
    }
    pass.whole = whole;
    cairo_restore(cr);
    NoteFailure(pass, cr, node);
}

void SceneRenderer::DrawLook(FramePass& pass, cairo_t* cr, const engine::Node& node, double width,
                             double height) {
    // The first pass finds the pictures; the drawing draws what it noted.
    auto picture = [&] { return pass.noting ? m_tracker.PictureOf(node) : nullptr; };
    if (auto* panel = As<engine::Panel>(node)) {
        if (panel->HasBackgroundColor())
            FillBox(pass, cr, panel->GetBackgroundColor(), 1, width, height);
        DrawPicture(pass, cr, picture(), width, height, 1);
    } else if (As<engine::ImageView>(node)) {
        DrawPicture(pass, cr, picture(), width, height, 1);
    } else if (auto* button = As<engine::Button>(node)) {
        ShownText title;
        GetShownText(*button, title);
        const bool fade = title.style.alpha != 1.0;
        DrawControlLook(pass, cr, fade ? button->GetNormalLook() : button->GetCurrentLook(), width,
                        height, title.style.alpha);
        DrawText(pass, cr, title, width, height);
    } else if (auto* box = As<engine::CheckBox>(node)) {
        DrawControlLook(pass, cr, box->GetCurrentLook(), width, height,
                        box->IsBright() ? 1 : kDimFade);
    } else if (auto* field = As<engine::TextField>(node)) {
        DrawTextField(pass, cr, *field, width, height);
    } else if (auto* text = As<engine::Text>(node)) {
        ShownText shown;
        GetShownText(*text, shown);
        DrawText(pass, cr, shown, width, height);
    }
}

void SceneRenderer::DrawText(FramePass& pass, cairo_t* cr, const ShownText& shown, double width,
                             double height) {
    if (!pass.noting) {
        const PreparedText& text = NextText(pass);
        return TextPainter::Paint(cr, text);
    }
    NoteText(pass, cr, shown.style,
             shown.text.empty()
                 ? nullptr
                 : m_text.Layout(shown.style, shown.text, width, height, shown.wrap));
}

namespace {

struct CaretBox {
    double x = 0, y = 0, width = 0, height = 0;
};

// Where the caret goes in a field's box: after its text, before its placeholder.
CaretBox CaretOf(const engine::TextField& field, const TextLayout& layout, engine::TextAlign align,
                 double width, double height) {
    TextLayout caret = layout;
    if (field.GetString().empty()) caret.lines.clear();
    double x = 0, baseline = 0;
    caret.CaretAt(align, width, height, x, baseline);
    return {x, baseline - layout.ascent, kCaretWidth, layout.ascent + layout.descent};
}

// The focused field's line along its foot and, while it shows, its caret.
void DrawFieldMarks(cairo_t* cr, const engine::TextField& field, const TextLayout& layout,
                    engine::TextAlign align, double width, double height) {
    SetColour(cr, kFocusColour);
    cairo_rectangle(cr, 0, height - kFocusLine, width, kFocusLine);
    cairo_fill(cr);
    if (!field.IsCaretShown()) return;
    const CaretBox caret = CaretOf(field, layout, align, width, height);
    SetColour(cr, field.GetTextColor());
    cairo_rectangle(cr, caret.x, caret.y, caret.width, caret.height);
    cairo_fill(cr);
}

}  // namespace

// Its text or placeholder; with the focus, a line along its foot and the caret after the
// text (before the placeholder).
void SceneRenderer::DrawTextField(FramePass& pass, cairo_t* cr, const engine::TextField& field,
                                  double width, double height) {
    ShownText shown;
    GetShownText(field, shown);
    const engine::TextAlign align = shown.style.align;
    if (pass.noting) {
        auto layout = m_text.Layout(shown.style, shown.text, width, height, false);
        const size_t index = m_plan.texts.size();
        if (field.IsFocused()) {
            const CaretBox caret = CaretOf(field, *layout, align, width, height);
            const PixelRect box =
                DeviceBox(cr, 0, 0, width, height)
                    .Union(DeviceBox(cr, caret.x, caret.y, caret.width, caret.height));
            NoteText(pass, cr, shown.style, layout);
            return PlanCairo(
                pass, cr, box, [this, &field, index, align, width, height](cairo_t* at) {
                    DrawFieldMarks(at, field, *m_plan.texts[index].layout, align, width, height);
                });
        }
        return NoteText(pass, cr, shown.style, std::move(layout));
    }
    const PreparedText& text = NextText(pass);
    TextPainter::Paint(cr, text);
    if (field.IsFocused() && text.layout)
        DrawFieldMarks(cr, field, *text.layout, align, width, height);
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
void SceneRenderer::DrawControlLook(FramePass& pass, cairo_t* cr, const engine::Look& look,
                                    double width, double height, double alpha) {
    if (!look.strImage.empty()) {
        Picture* picture = pass.noting ? m_pictures.Get(look.strImage) : nullptr;
        return DrawPicture(pass, cr, picture, width, height, alpha);
    }
    FillBox(pass, cr, look.color, alpha, width, height);
}

namespace {

// A colour over the box but where `hidden` says; a partly hidden one as rectangles of their
// own rather than through a clip: cairo blends a clip's edge pixels a little differently,
// and a rectangle cut along whole pixels keeps its edges exactly.
void FillVisible(cairo_t* cr, engine::Color c, double alpha, double width, double height,
                 const PixelRect& box, const cairo_region_t* hidden) {
    if (HidesAll(hidden, box)) return;
    SetColour(cr, c, alpha);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (!hidden || m.xy != 0 || m.yx != 0) {
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_fill(cr);
        return;
    }
    const FixedBox corners = FixedCorners(m, width, height);
    cairo_region_t* visible = Visible(box, hidden);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    for (int i = 0, n = cairo_region_num_rectangles(visible); i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(visible, i, &r);
        const double left = std::max(corners.x0, r.x * 256.0),
                     right = std::min(corners.x1, (r.x + r.width) * 256.0);
        const double top = std::max(corners.y0, r.y * 256.0),
                     bottom = std::min(corners.y1, (r.y + r.height) * 256.0);
        if (right > left && bottom > top)
            cairo_rectangle(cr, left / 256, top / 256, (right - left) / 256, (bottom - top) / 256);
    }
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_region_destroy(visible);
}

// A turned or mirrored picture (the spinner): its copy at the frame's scale, turned.
void DrawTurned(cairo_t* cr, const PaintBox& paint, const cairo_region_t* hidden, double alpha) {
    cairo_save(cr);
    if (hidden) {
        cairo_region_t* visible = Visible(paint.box, hidden);
        ClipTo(cr, visible);
        cairo_region_destroy(visible);
    }
    const double w = cairo_image_surface_get_width(paint.copy.get());
    const double h = cairo_image_surface_get_height(paint.copy.get());
    cairo_scale(cr, paint.width / w, paint.height / h);
    cairo_set_source_surface(cr, paint.copy.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

}  // namespace

void SceneRenderer::FillBox(FramePass& pass, cairo_t* cr, engine::Color c, double alpha,
                            double width, double height) {
    if (c.a == 0 || alpha == 0) return;  // nothing to see
    const PixelRect box = DeviceBox(cr, 0, 0, width, height);
    if (!pass.noting) {
        const cairo_region_t* hidden = nullptr;
        NextPaint(pass, hidden);
        return FillVisible(cr, c, alpha, width, height, box, hidden);
    }
    const size_t index = m_plan.paints.size();
    PaintBox paint;
    paint.box = box;
    if (c.a == 255 && alpha >= 1) paint.hides = WholePixels(cr, width, height);
    Note(pass, std::move(paint));
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const FixedBox corners = FixedCorners(m, width, height);
    if (m.xy == 0 && m.yx == 0 && corners.OnWholePixels()) {
        BandStep step;
        step.kind = BandStep::Kind::kFill;
        step.box = box;
        step.clip = pass.whole;
        step.rects = {corners.Pixels()};
        step.colour = PixmanColour(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0 * alpha);
        step.index = index;
        return m_plan.steps.push_back(std::move(step));
    }
    PlanCairo(pass, cr, box, [this, index, c, alpha, width, height](cairo_t* at) {
        FillVisible(at, c, alpha, width, height, m_plan.paints[index].box, m_plan.hidden[index]);
    });
}

// Stretched to the box; a node without a size shows the picture at its own size. Drawn
// from the picture's copy at the size it takes in the frame: upright, pixel for pixel, its
// opaque part copied (what blending would give there) and the rest blended. The first pass
// notes a paint for every picture asked for, none found too, so both passes keep in step.
void SceneRenderer::DrawPicture(FramePass& pass, cairo_t* cr, Picture* picture, double width,
                                double height, double alpha) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const bool upright = m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0;
    if (pass.noting) {
        if (!picture) return Note(pass, {});
        if (width <= 0 || height <= 0) width = picture->Width(), height = picture->Height();
        const size_t index = m_plan.paints.size();
        if (!upright) {
            const double w = std::max(1.0, std::round(width * std::hypot(m.xx, m.yx)));
            const double h = std::max(1.0, std::round(height * std::hypot(m.xy, m.yy)));
            const PixelRect box = DeviceBox(cr, 0, 0, width, height);
            Note(pass, {box, {}, SurfaceRef(picture->ScaledTo(w, h).surface), {}, width, height});
            return PlanCairo(pass, cr, box, [this, index, alpha](cairo_t* at) {
                DrawTurned(at, m_plan.paints[index], m_plan.hidden[index], alpha);
            });
        }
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
                                           .Intersection(pass.whole)
                                     : PixelRect{};
        Note(pass, {box, opaque, SurfaceRef(copy.surface), opaque});
        BandStep step;
        step.kind = BandStep::Kind::kPicture;
        step.box = box;
        step.clip = pass.whole;
        step.alpha = alpha;
        step.index = index;
        return m_plan.steps.push_back(std::move(step));
    }
    const cairo_region_t* hidden = nullptr;
    const PaintBox& paint = NextPaint(pass, hidden);
    if (!paint.copy) return;
    if (!upright) return DrawTurned(cr, paint, hidden, alpha);
    const PixelRect& box = paint.box;
    if (HidesAll(hidden, box)) return;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, paint.copy.get(), box.x, box.y);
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
            !CopyPixels(cr, paint.copy.get(), box.x, box.y, copied)) {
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
}

}  // namespace render
