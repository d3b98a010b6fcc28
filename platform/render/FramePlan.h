#pragma once
// What a frame's first pass learns for drawing it: every colour, picture and text in drawing
// order, the part of each colour and picture that opaque ones drawn later hide, and the
// frame's drawing as steps that a band of the frame can draw on a thread of its own. The
// bands read the plan at once and change none of it.
#include <cairo.h>
#include <pixman.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/render/PixelRect.h"
#include "platform/render/SurfaceRef.h"
#include "platform/render/TextPainter.h"

namespace engine {
class Node;
}

namespace render {

// One colour or picture drawn into a frame: the pixels it touches, the ones it makes
// opaque, and for a picture its copy at the frame's scale and the pixels of the frame where
// that copy is opaque and the clip lets it through whole. A turned picture keeps the size of
// its box, which its copy is drawn stretched to.
struct PaintBox {
    PixelRect box, hides;
    SurfaceRef copy;
    PixelRect opaque;
    double width = 0, height = 0;
};

// One step of drawing the frame, in the frame's pixels. Colours on whole pixels, upright
// pictures and kept texts are drawn with pixman, each band on its own; the rest with cairo,
// one band at a time, at the matrix met there. Each within the pixels the clips let through.
struct BandStep {
    enum class Kind : uint8_t { kFill, kPicture, kMask, kCairo };
    Kind kind = Kind::kCairo;
    PixelRect box;                 // every pixel it may touch
    PixelRect clip;                // the pixels the clips let through (but kMask: all)
    std::vector<PixelRect> rects;  // kFill: the pixels filled
    pixman_color_t colour{};       // kFill, kMask: premultiplied, as cairo gives it to pixman
    double alpha = 1;              // kPicture
    static constexpr size_t kNoPaint = size_t(-1);
    size_t index = kNoPaint;  // kFill, kPicture: its paint (none for black); kMask: its text
    std::function<void(cairo_t*)> draw;  // kCairo: sets its matrix and draws
    const engine::Node* node = nullptr;  // kCairo: whose drawing it is
};

struct FramePlan {
    FramePlan() = default;
    ~FramePlan() { Clear(); }
    FramePlan(const FramePlan&) = delete;
    FramePlan& operator=(const FramePlan&) = delete;
    void Clear();

    std::vector<PaintBox> paints;
    std::vector<cairo_region_t*> hidden;  // owned; null where nothing later hides the paint
    std::vector<PreparedText> texts;
    std::vector<BandStep> steps;
    std::vector<PixelRect> black;  // the frame's pixels blacked first
    // Drawn by the steps, in bands: none of a half-faded group (drawn as one picture), a clip
    // that cuts pixels (whose edge cairo blends) or a turned drawing (whose edges cairo puts
    // a little differently where a band's edge cuts them) is met.
    bool IsBanded() const { return !faded && !cutting && !turned; }
    bool faded = false;
    bool cutting = false;
    bool turned = false;
};

// One pass over the frame's nodes: the first, noting the plan, or the one that draws it.
struct FramePass {
    bool noting = false;
    size_t paint = 0, text = 0;  // the next paint and text of the plan
    int faded = 0;               // half-faded groups drawn within, whose pixels hide nothing
    PixelRect whole;             // noting: the pixels the clip lets through whole
    const engine::Node* node = nullptr;    // noting: the node whose drawing is noted
    const engine::Node* failed = nullptr;  // the first node that left the context in error
};

// The colour as cairo hands it to pixman: premultiplied, 16 bits a channel.
pixman_color_t PixmanColour(double red, double green, double blue, double alpha);

}  // namespace render
