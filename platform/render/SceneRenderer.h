#pragma once
// SceneRenderer: draws a tree of engine nodes with cairo: panels' colours and pictures,
// images, texts in a font with Hangul, buttons in their normal, pressed and dim looks,
// check boxes, text fields with placeholder, mask, focus look and caret, list views clipped
// and scrolled, with opacity, scale and rotation. Pictures are drawn from copies scaled to
// the frame, their opaque part copied rather than blended; where the scene's bottom panel
// covers the design area the frame is not cleared first, and a colour or picture is left out
// where an opaque one drawn later covers it, so most pixels are written once. A window's
// frame is redrawn where the scene changed since it was last drawn (Redraw); screenshots and
// recordings draw a frame whole (Draw).
//
// A frame is planned first, going down the tree, then drawn from its plan: colours on whole
// pixels, upright pictures and kept texts with pixman, the rest with cairo; a large frame in
// bands, on helper threads beside the caller. A frame with a half-faded group, a clip that
// cuts pixels or a turned drawing is drawn going down the tree again instead, on the caller
// alone. UI thread only, like the nodes it reads: the helpers read them only while the
// caller waits for the frame.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/geometry/ShowAll.h"
#include "platform/engine/scene/Look.h"
#include "platform/engine/scene/Node.h"
#include "platform/image/Image.h"
#include "platform/render/BandPainter.h"
#include "platform/render/BandWorkers.h"
#include "platform/render/DamageRegion.h"
#include "platform/render/DamageTracker.h"
#include "platform/render/FontCache.h"
#include "platform/render/FramePlan.h"
#include "platform/render/NodeSpace.h"
#include "platform/render/PictureCache.h"
#include "platform/render/TextPainter.h"

namespace engine {
class ListView;
class TextField;
class TextureCache;
}  // namespace engine

namespace render {

class SceneRenderer {
public:
    // A large frame is drawn in bands on `bandHelpers` threads beside the caller's.
    explicit SceneRenderer(engine::TextureCache& textures,
                           size_t bandHelpers = BandWorkers::DefaultHelpers())
        : m_pictures(textures),
          m_text(m_fonts),
          m_tracker(m_pictures, m_text),
          m_nBandHelpers(bandHelpers) {}

    // Lays out and draws `root`, whose space is the design area, into the whole frame where
    // `showAll` puts the design area (the view's mapping for the frame), black on the spare
    // sides. A node whose drawing puts the cairo context in error is left out and
    // the frame drawn again on a fresh context, so the error costs that node alone.
    void Draw(engine::Node& root, const engine::ShowAll& showAll, image::Image& frame);

    // As Draw, into the frame the last Redraw drew, but only where something changed since
    // then: the old and new boxes of every changed node, and the rectangles of `also`. The
    // whole frame for another frame, size, mapping or root, and after Invalidate. Returns the
    // rectangles redrawn (none when nothing changed).
    const std::vector<PixelRect>& Redraw(engine::Node& root, const engine::ShowAll& showAll,
                                         image::Image& frame,
                                         const std::vector<PixelRect>& also = {});
    // The rectangles of the last Redraw that the scene's changes took, without `also`.
    const std::vector<PixelRect>& GetChanged() const { return m_vtChanged; }
    // Something else drew into the frame: the next Redraw draws all of it.
    void Invalidate() { m_pLastTarget = nullptr; }
    // The bands the last frame was drawn in; 0 when it was drawn going down the tree.
    size_t GetLastBands() const { return m_nLastBands; }
    // Anything changed in root since the last Redraw of it.
    bool HasChanges(const engine::Node& root) const {
        return &root != m_pLastRoot || root.GetSubtreeChangeStamp() > m_nSeen;
    }

private:
    // Draws the frame with the retries Draw describes.
    void DrawWithRetries(engine::Node& root, const engine::ShowAll& showAll, image::Image& frame,
                         const DamageRegion* region);
    // One attempt at the frame: planned on this thread, then drawn from the plan in bands,
    // on the band workers beside it where the frame is large, or where the plan cannot be
    // drawn in bands, by going down the tree again. Its final status; a failure's node in
    // m_pFailed.
    cairo_status_t DrawFrame(engine::Node& root, const engine::ShowAll& showAll,
                             image::Image& frame, size_t bands);
    // The first pass: m_plan for the frame.
    cairo_status_t PlanFrame(engine::Node& root, const engine::ShowAll& showAll,
                             image::Image& frame);
    void PlanBlack(const engine::Node& root, const engine::ShowAll& showAll,
                   const image::Image& frame);
    // A step of the plan drawn with cairo at cr's matrix, within what the clip lets through.
    void PlanCairo(const FramePass& pass, cairo_t* cr, PixelRect box,
                   std::function<void(cairo_t*)> draw);
    // The second pass down the tree, drawing what the plan noted.
    cairo_status_t DrawTree(engine::Node& root, const engine::ShowAll& showAll,
                            image::Image& frame);
    void ClipToRegion(cairo_t* cr) const;
    // How many bands a frame drawn where m_pRegion says is worth drawing in.
    size_t BandsFor(const image::Image& frame) const;
    // The bottom of the scene covers the design area with opaque pixels.
    bool CoversDesignArea(const engine::Node& root, engine::Size design);
    void DrawNode(FramePass& pass, cairo_t* cr, const engine::Node& node);
    // After a step of the node's own drawing: the first node to leave the context in error.
    static void NoteFailure(FramePass& pass, cairo_t* cr, const engine::Node& node);
    // The node's own look in its content box, y pointing down from its top-left corner.
    void DrawLook(FramePass& pass, cairo_t* cr, const engine::Node& node, double width,
                  double height);
    void DrawText(FramePass& pass, cairo_t* cr, const ShownText& shown, double width,
                  double height);
    void DrawTextField(FramePass& pass, cairo_t* cr, const engine::TextField& field, double width,
                       double height);
    static void DrawScrollBar(cairo_t* cr, const engine::ListView& list);
    void DrawControlLook(FramePass& pass, cairo_t* cr, const engine::Look& look, double width,
                         double height, double alpha);
    // `picture` is the first pass's to note; the second draws what it noted.
    void DrawPicture(FramePass& pass, cairo_t* cr, Picture* picture, double width, double height,
                     double alpha);
    void FillBox(FramePass& pass, cairo_t* cr, engine::Color colour, double alpha, double width,
                 double height);
    // In the first pass, notes a paint or a text, with its step; in the second, the one met
    // there, with the part of a paint that later ones hide (null when none). Both passes
    // meet the same paints and texts in the same order.
    void Note(FramePass& pass, PaintBox paint);
    void NoteText(FramePass& pass, cairo_t* cr, const TextStyle& style,
                  std::shared_ptr<const TextLayout> layout);
    const PaintBox& NextPaint(FramePass& pass, const cairo_region_t*& hidden) const;
    const PreparedText& NextText(FramePass& pass) const;
    // Where, of all the frame's paints, each is hidden by opaque ones drawn after it.
    void FindHidden();
    // Copies the copy, put at (left, top), into cr's target where `region` says, or false
    // when cr's target is not pixels this can write.
    bool CopyPixels(cairo_t* cr, cairo_surface_t* copy, int left, int top,
                    const cairo_region_t* region) const;
    BandWorkers& Workers();

    FontCache m_fonts;
    PictureCache m_pictures;
    TextPainter m_text;
    DamageTracker m_tracker;
    // Within one Draw: the nodes left out so far, and the one the current attempt failed at.
    std::vector<const engine::Node*> m_vtLeftOut;
    const engine::Node* m_pFailed = nullptr;
    std::string m_strLastFailure;               // logged once until another failure comes
    const DamageRegion* m_pRegion = nullptr;    // within a Redraw: what it draws
    cairo_region_t* m_pRegionPixels = nullptr;  // and the same as pixels
    FramePlan m_plan;                           // within one attempt at a frame
    const size_t m_nBandHelpers;
    size_t m_nLastBands = 0;
    std::unique_ptr<BandWorkers> m_workers;  // started by the first frame drawn in bands

    // What the last Redraw drew into, and the newest change it saw.
    const void* m_pLastTarget = nullptr;
    int m_nLastWidth = 0, m_nLastHeight = 0;
    engine::ShowAll m_lastShowAll;
    const engine::Node* m_pLastRoot = nullptr;
    uint64_t m_nSeen = 0;
    std::vector<PixelRect> m_vtChanged, m_vtRedrawn;
};

}  // namespace render
