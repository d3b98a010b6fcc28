#pragma once
// SceneRenderer: draws a tree of engine nodes with cairo: panels' colours and pictures,
// images, texts in a font with Hangul, buttons in their normal, pressed and dim looks,
// check boxes, text fields with placeholder, mask, focus look and caret, list views clipped
// and scrolled, with opacity, scale and rotation. Pictures are drawn from copies scaled to
// the frame, their opaque part copied rather than blended; where the scene's bottom panel
// covers the design area the frame is not cleared first, and a colour or picture is left out
// where an opaque one drawn later covers it, so most pixels are written once. A window's
// frame is redrawn where the scene changed since it was last drawn (Redraw); screenshots and
// recordings draw a frame whole (Draw). UI thread only, like the nodes it reads.
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/geometry/ShowAll.h"
#include "platform/engine/scene/Look.h"
#include "platform/engine/scene/Node.h"
#include "platform/image/Image.h"
#include "platform/render/DamageRegion.h"
#include "platform/render/DamageTracker.h"
#include "platform/render/FontCache.h"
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
    explicit SceneRenderer(engine::TextureCache& textures)
        : m_pictures(textures), m_text(m_fonts), m_tracker(m_pictures, m_text) {}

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
    // Anything changed in root since the last Redraw of it.
    bool HasChanges(const engine::Node& root) const {
        return &root != m_pLastRoot || root.GetSubtreeChangeStamp() > m_nSeen;
    }

private:
    // One attempt at the frame on a fresh context; its final status. With a region, only
    // its rectangles are drawn, and nodes whose boxes lie outside them are left out.
    cairo_status_t DrawFrame(engine::Node& root, const engine::ShowAll& showAll,
                             image::Image& frame, const DamageRegion* region);
    // Draws with the retries Draw describes.
    void DrawWithRetries(engine::Node& root, const engine::ShowAll& showAll, image::Image& frame,
                         const DamageRegion* region);
    // The bottom of the scene covers the design area with opaque pixels.
    bool CoversDesignArea(const engine::Node& root, engine::Size design);
    void DrawNode(cairo_t* cr, const engine::Node& node);
    // After a step of the node's own drawing: the first node to leave the context in error.
    void NoteFailure(cairo_t* cr, const engine::Node& node);
    // The node's own look in its content box, y pointing down from its top-left corner.
    void DrawLook(cairo_t* cr, const engine::Node& node, double width, double height);
    void DrawTextField(cairo_t* cr, const engine::TextField& field, double width, double height);
    void DrawScrollBar(cairo_t* cr, const engine::ListView& list);
    void DrawControlLook(cairo_t* cr, const engine::Look& look, double width, double height,
                         double alpha);
    void DrawPicture(cairo_t* cr, Picture* picture, double width, double height, double alpha);
    void FillBox(cairo_t* cr, engine::Color colour, double alpha, double width, double height);
    // One colour or picture drawn into a frame: the pixels it touches, the ones it makes
    // opaque, and for an upright picture its copy (held for the frame) and the pixels of the
    // frame where that copy is opaque and the clip lets it through whole.
    struct PaintBox {
        PixelRect box, hides;
        cairo_surface_t* copy = nullptr;
        PixelRect opaque;
    };
    // In the first pass of a frame, notes a paint; in the second, the paint met there, with
    // the part of it that later ones hide (null when none). Both passes meet the same paints
    // in the same order.
    void Note(PaintBox paint);
    const PaintBox& Next(const cairo_region_t*& hidden);
    // Where, of all the frame's paints, each is hidden by opaque ones drawn after it.
    void FindHidden();
    void ClearPaints();
    // Copies the copy, put at (left, top), into cr's target where `region` says, or false
    // when cr's target is not pixels this can write.
    bool CopyPixels(cairo_t* cr, cairo_surface_t* copy, int left, int top,
                    const cairo_region_t* region);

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
    // Within one attempt at a frame: the pass, the paints met so far and their hidden parts.
    bool m_bNoting = false;
    std::vector<PaintBox> m_vtPaints;
    std::vector<cairo_region_t*> m_vtHidden;
    size_t m_nPaint = 0;
    int m_nFaded = 0;   // half-faded groups drawn within, whose pixels hide nothing
    PixelRect m_whole;  // the pixels the clip lets through whole

    // What the last Redraw drew into, and the newest change it saw.
    const void* m_pLastTarget = nullptr;
    int m_nLastWidth = 0, m_nLastHeight = 0;
    engine::ShowAll m_lastShowAll;
    const engine::Node* m_pLastRoot = nullptr;
    uint64_t m_nSeen = 0;
    std::vector<PixelRect> m_vtChanged, m_vtRedrawn;
};

}  // namespace render
