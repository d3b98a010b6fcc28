/*
 * Paints the part of a frame plan that falls within one rectangle of the frame. PaintBand walks
 * the plan's steps in order, since later ones draw over earlier ones, and limits each to the band
 * and the optional region. Fills, pictures and text masks are done with pixman or plain row
 * copies, through views made for the call; the remaining steps go to cairo, under a mutex shared
 * by all calls. The frame's pixels themselves have no lock, so bands painted at the same time must
 * not overlap.
 */
#include "platform/render/BandPainter.h"

#include <cstdint>
#include <cstring>
#include <mutex>

namespace render {

namespace {

// cairo is drawn with by one band at a time.
std::mutex g_cairoTurn;

pixman_format_code_t PixmanFormat(cairo_format_t format) {
    switch (format) {
        case CAIRO_FORMAT_ARGB32:
            return PIXMAN_a8r8g8b8;
        case CAIRO_FORMAT_RGB24:
            return PIXMAN_x8r8g8b8;
        case CAIRO_FORMAT_A8:
            return PIXMAN_a8;
        default:
            // Zero stands for a format that PixmanView does not wrap; its get() then stays null,
            // which the painters test.
            return pixman_format_code_t(0);
    }
}

// A pixman picture of the surface's own pixels, of this thread's alone; null when pixman
// cannot take its format.
class PixmanView {
public:
    explicit PixmanView(cairo_surface_t* surface) {
        const pixman_format_code_t format = PixmanFormat(cairo_image_surface_get_format(surface));
        // A surface that is not an image, or is finished, has no data. The pixels are borrowed,
        // not copied, so the surface must outlive the view.
        if (format && cairo_image_surface_get_data(surface))
            m_image = pixman_image_create_bits(
                format, cairo_image_surface_get_width(surface),
                cairo_image_surface_get_height(surface),
                reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
                cairo_image_surface_get_stride(surface));
    }
    // A solid fill has no edges, so it can be composited at any offset; the painters pass 0, 0.
    explicit PixmanView(const pixman_color_t& colour)
        : m_image(pixman_image_create_solid_fill(&colour)) {}
    ~PixmanView() {
        if (m_image) pixman_image_unref(m_image);
    }
    PixmanView(const PixmanView&) = delete;
    PixmanView& operator=(const PixmanView&) = delete;
    pixman_image_t* get() const { return m_image; }

private:
    pixman_image_t* m_image = nullptr;
};

// A region's own copy, given back when it goes.
class Region {
public:
    explicit Region(const cairo_region_t* from) : m_region(cairo_region_copy(from)) {}
    explicit Region(const PixelRect& rect) {
        const cairo_rectangle_int_t r{rect.x, rect.y, rect.width, rect.height};
        m_region = cairo_region_create_rectangle(&r);
    }
    ~Region() { cairo_region_destroy(m_region); }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    cairo_region_t* get() const { return m_region; }
    void Intersect(const PixelRect& rect) {
        const cairo_rectangle_int_t r{rect.x, rect.y, rect.width, rect.height};
        cairo_region_intersect_rectangle(m_region, &r);
    }
    bool IsEmpty() const { return cairo_region_is_empty(m_region); }

private:
    cairo_region_t* m_region;
};

// Puts src (through mask when given) on dst with `op` in each rectangle of `where`, the
// source's and mask's first pixels at the given places of dst.
void Composite(pixman_op_t op, pixman_image_t* src, int srcX, int srcY, pixman_image_t* mask,
               int maskX, int maskY, pixman_image_t* dst, const cairo_region_t* where) {
    for (int i = 0, n = cairo_region_num_rectangles(where); i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(where, i, &r);
        // Frame coordinates become source coordinates by subtraction: with the source placed at
        // (100, 50), a rectangle at (120, 60) reads from its pixel (20, 10).
        pixman_image_composite32(op, src, mask, dst, r.x - srcX, r.y - srcY, r.x - maskX,
                                 r.y - maskY, r.x, r.y, r.width, r.height);
    }
}

// Pixels of a copy without alpha into a target with it: set opaque, two at a time.
void CopyOpaque(uint32_t* out, const uint32_t* in, int count) {
    int x = 0;
    for (; x + 2 <= count; x += 2) {
        uint64_t two;
        // Pixels are only sure to be aligned to four bytes, so the eight go through memcpy rather
        // than a 64-bit pointer. The mask is the same in both halves, so their order does not
        // matter.
        std::memcpy(&two, in + x, 8);
        two |= 0xFF000000FF000000ull;
        std::memcpy(out + x, &two, 8);
    }
    // The last pixel of an odd count: with 5, the pairs end at x = 4.
    for (; x < count; ++x) out[x] = in[x] | 0xFF000000u;
}

void PaintFill(const BandStep& step, pixman_image_t* dst, const cairo_region_t* drawable) {
    cairo_region_t* filled = cairo_region_create();
    for (const PixelRect& r : step.rects) {
        const cairo_rectangle_int_t rect{r.x, r.y, r.width, r.height};
        // A union rather than one composite per rectangle: where rectangles overlap, a translucent
        // colour is blended once, not twice.
        cairo_region_union_rectangle(filled, &rect);
    }
    const cairo_rectangle_int_t clip{step.clip.x, step.clip.y, step.clip.width, step.clip.height};
    cairo_region_intersect_rectangle(filled, &clip);
    cairo_region_intersect(filled, drawable);
    const PixmanView colour(step.colour);
    Composite(PIXMAN_OP_OVER, colour.get(), 0, 0, nullptr, 0, 0, dst, filled);
    cairo_region_destroy(filled);
}

// Its opaque core copied, the rest blended, of what later paints leave.
void PaintPicture(const BandStep& step, const FramePlan& plan, cairo_surface_t* target,
                  pixman_image_t* dst, const cairo_region_t* drawable) {
    const PaintBox& paint = plan.paints[step.index];
    Region visible(paint.box);
    // A null entry means nothing is taken away; otherwise pixels that later paints cover are
    // skipped.
    if (const cairo_region_t* hidden = plan.hidden[step.index])
        cairo_region_subtract(visible.get(), hidden);
    visible.Intersect(step.clip);
    cairo_region_intersect(visible.get(), drawable);
    if (visible.IsEmpty()) return;
    const PixmanView source(paint.copy.get());
    if (!source.get()) return;
    const int x = paint.box.x, y = paint.box.y;
    // The visible part is split in two: what lies in paint.opaque is copied, the rest blended. For
    // a box of 100 by 100 with an opaque middle of 80 by 80 at (10, 10), only the 10-pixel border
    // needs blending.
    Region copied(visible.get());
    copied.Intersect(paint.opaque);
    const cairo_rectangle_int_t core{paint.opaque.x, paint.opaque.y, paint.opaque.width,
                                     paint.opaque.height};
    cairo_region_subtract_rectangle(visible.get(), &core);
    // When the formats rule out a row copy, SRC gives the same replacement through pixman. Neither
    // way applies step.alpha, which acts only on the blended part below.
    if (!copied.IsEmpty() && !CopyRows(target, paint.copy.get(), x, y, copied.get(), nullptr))
        Composite(PIXMAN_OP_SRC, source.get(), x, y, nullptr, 0, 0, dst, copied.get());
    if (visible.IsEmpty()) return;
    if (step.alpha >= 1) {
        Composite(PIXMAN_OP_OVER, source.get(), x, y, nullptr, 0, 0, dst, visible.get());
    } else {
        // Only the alpha of this mask counts, so its colour can be black; at 0.5 the source's
        // colour and alpha are halved before blending.
        const PixmanView fade(PixmanColour(0, 0, 0, step.alpha));
        Composite(PIXMAN_OP_OVER, source.get(), x, y, fade.get(), 0, 0, dst, visible.get());
    }
}

void PaintMask(const BandStep& step, const FramePlan& plan, pixman_image_t* dst,
               const cairo_region_t* drawable) {
    const PreparedText& text = plan.texts[step.index];
    const PixmanView mask(text.mask.get());
    if (!mask.get()) return;
    const int x = int(text.maskX), y = int(text.maskY);
    // Bounded by the mask's own size, because the solid colour behind it has no bounds.
    Region where(PixelRect{x, y, cairo_image_surface_get_width(text.mask.get()),
                           cairo_image_surface_get_height(text.mask.get())});
    cairo_region_intersect(where.get(), drawable);
    const PixmanView colour(step.colour);
    Composite(PIXMAN_OP_OVER, colour.get(), 0, 0, mask.get(), x, y, dst, where.get());
}

}  // namespace

// Returns false before touching a pixel when either surface is not a 32-bit image, so the caller
// can composite instead. An empty region still returns true: there was nothing to copy.
bool CopyRows(cairo_surface_t* target, cairo_surface_t* copy, int left, int top,
              const cairo_region_t* region, const cairo_region_t* within) {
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
    // The offset is what cairo adds to a coordinate to reach a pixel. A target with offset -200
    // across holds the pixels from x = 200 on, so `inside` starts at 200 and x = 250 lands in
    // column 50.
    cairo_surface_get_device_offset(target, &ox, &oy);
    // Within the target and the copy.
    cairo_region_t* copied = cairo_region_copy(region);
    const cairo_rectangle_int_t inside = {int(-ox), int(-oy), cairo_image_surface_get_width(target),
                                          cairo_image_surface_get_height(target)};
    const cairo_rectangle_int_t source = {left, top, cairo_image_surface_get_width(copy),
                                          cairo_image_surface_get_height(copy)};
    // These two intersections are the only bounds check: the pointer arithmetic below relies on
    // them to stay within both pixel buffers.
    cairo_region_intersect_rectangle(copied, &inside);
    cairo_region_intersect_rectangle(copied, &source);
    if (within) cairo_region_intersect(copied, within);
    unsigned char* to0 = cairo_image_surface_get_data(target);
    const int toStride = cairo_image_surface_get_stride(target);
    const unsigned char* from0 = cairo_image_surface_get_data(copy);
    const int fromStride = cairo_image_surface_get_stride(copy);
    for (int i = 0, n = cairo_region_num_rectangles(copied); i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(copied, i, &r);
        const int tx = r.x + int(ox), ty = r.y + int(oy);
        for (int y = 0; y < r.height; ++y) {
            // The stride is in bytes and tx in pixels, so the row is found before the cast and the
            // column added after it. The product is formed in size_t, which keeps a large image
            // from overflowing int.
            auto* out = reinterpret_cast<uint32_t*>(to0 + size_t(ty + y) * toStride) + tx;
            const auto* in =
                reinterpret_cast<const uint32_t*>(from0 + size_t(r.y + y - top) * fromStride) +
                (r.x - left);
            if (setAlpha)
                CopyOpaque(out, in, r.width);
            else
                std::memcpy(out, in, size_t(r.width) * 4);
        }
    }
    cairo_region_destroy(copied);
    return true;
}

cairo_status_t PaintBand(const FramePlan& plan, image::Image& frame, const PixelRect& band,
                         const cairo_region_t* region, const engine::Node*& failed) {
    cairo_surface_t* surface = frame.Surface();
    const PixmanView dst(surface);
    if (!dst.get()) return CAIRO_STATUS_INVALID_FORMAT;
    // What this band may draw.
    Region drawable(band);
    // Without a region the whole band may be drawn.
    if (region) cairo_region_intersect(drawable.get(), region);
    cairo_t* cr = nullptr;  // for the cairo steps, made at the first
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    for (const BandStep& step : plan.steps) {
        // The box decides alone whether a step is run here, so it has to cover everything the step
        // draws.
        if (!step.box.Intersects(band)) continue;
        switch (step.kind) {
            case BandStep::Kind::kFill:
                PaintFill(step, dst.get(), drawable.get());
                break;
            case BandStep::Kind::kPicture:
                PaintPicture(step, plan, surface, dst.get(), drawable.get());
                break;
            case BandStep::Kind::kMask:
                PaintMask(step, plan, dst.get(), drawable.get());
                break;
            case BandStep::Kind::kCairo: {
                // Held for one step rather than the whole band, so that other bands can take their
                // turn in between.
                std::lock_guard turn(g_cairoTurn);
                if (!cr) {
                    cr = cairo_create(surface);
                    for (int i = 0, n = cairo_region_num_rectangles(drawable.get()); i < n; ++i) {
                        cairo_rectangle_int_t r;
                        cairo_region_get_rectangle(drawable.get(), i, &r);
                        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
                    }
                    // The rectangles together form the clip, and it stays for all later cairo
                    // steps. With none, the path is empty and cairo draws nothing.
                    cairo_clip(cr);
                }
                // pixman drew behind cairo's back.
                cairo_surface_mark_dirty(surface);
                // Clips only ever shrink, so the step's own clip is undone by the restore;
                // otherwise the next step would be cut to it as well.
                cairo_save(cr);
                cairo_rectangle(cr, step.clip.x, step.clip.y, step.clip.width, step.clip.height);
                cairo_clip(cr);
                step.draw(cr);
                cairo_restore(cr);
                // Completes cairo's drawing in memory before a following pixman step reads or
                // writes the same pixels.
                cairo_surface_flush(surface);
                status = cairo_status(cr);
                // An error stays with the context, so the loop ends here; `failed` is left as it
                // was on success.
                if (status != CAIRO_STATUS_SUCCESS) failed = step.node;
                break;
            }
        }
        if (status != CAIRO_STATUS_SUCCESS) break;
    }
    if (cr) {
        // The context refers to the frame's surface, which other bands may be drawing on, so
        // letting go of it takes a turn too.
        std::lock_guard turn(g_cairoTurn);
        cairo_destroy(cr);
    }
    return status;
}

}  // namespace render
