#pragma once
// SceneRenderer: draws a tree of engine nodes with cairo: panels' colours and pictures,
// images, texts in a font with Hangul, buttons in their normal, pressed and dim looks,
// check boxes, text fields with placeholder and mask, list views clipped and scrolled,
// with opacity, scale and rotation. UI thread only, like the nodes it reads.
#include <cairo.h>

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
    // the spare sides.
    void Draw(engine::Node& root, engine::Size design, Frame& frame);

private:
    void DrawNode(cairo_t* cr, const engine::Node& node);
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
};

}  // namespace render
