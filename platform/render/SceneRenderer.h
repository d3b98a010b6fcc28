#pragma once
// SceneRenderer: draws a tree of engine nodes with cairo: panels' colours and pictures,
// images, texts in a font with Hangul, buttons in their normal, pressed and dim looks,
// check boxes, text fields with placeholder and mask, list views clipped and scrolled,
// with opacity, scale and rotation. UI thread only, like the nodes it reads.
#include <cairo.h>

#include <string>
#include <vector>

#include "platform/engine/geometry/Size.h"
#include "platform/engine/scene/Look.h"
#include "platform/engine/scene/Node.h"
#include "platform/render/FontCache.h"
#include "platform/render/Frame.h"
#include "platform/render/PictureCache.h"
#include "platform/render/TextPainter.h"

namespace engine {
class ListView;
class TextureCache;
}  // namespace engine

namespace render {

class SceneRenderer {
public:
    explicit SceneRenderer(engine::TextureCache& textures)
        : m_pictures(textures), m_text(m_fonts) {}

    // Lays out and draws `root`, whose space is the design area, into the whole frame:
    // scaled uniformly so all of the design area shows ("show all"), centred, black on
    // the spare sides. A node whose drawing puts the cairo context in error is left out and
    // the frame drawn again on a fresh context, so the error costs that node alone.
    void Draw(engine::Node& root, engine::Size design, Frame& frame);

private:
    // One attempt at the frame on a fresh context; its final status.
    cairo_status_t DrawFrame(engine::Node& root, engine::Size design, Frame& frame);
    void DrawNode(cairo_t* cr, const engine::Node& node);
    // After a step of the node's own drawing: the first node to leave the context in error.
    void NoteFailure(cairo_t* cr, const engine::Node& node);
    // The node's own look in its content box, y pointing down from its top-left corner.
    void DrawLook(cairo_t* cr, const engine::Node& node, double width, double height);
    void DrawScrollBar(cairo_t* cr, const engine::ListView& list);
    void DrawControlLook(cairo_t* cr, const engine::Look& look, double width, double height,
                         double alpha);
    void DrawPicture(cairo_t* cr, cairo_surface_t* picture, double width, double height,
                     double alpha);

    FontCache m_fonts;
    PictureCache m_pictures;
    TextPainter m_text;
    // Within one Draw: the nodes left out so far, and the one the current attempt failed at.
    std::vector<const engine::Node*> m_vtLeftOut;
    const engine::Node* m_pFailed = nullptr;
    std::string m_strLastFailure;  // logged once until another failure comes
};

}  // namespace render
