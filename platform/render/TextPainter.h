#pragma once
// Draws a text into a box: line breaks at "\n", words wrapped to the box width, each line
// aligned left, centre or right, the block centred vertically. Texts are laid out at the
// style's size in the box's own units (the design's), whatever scale they are drawn at, so
// a text breaks and spaces its lines and glyphs alike in a window of any size. A text is laid
// out once and kept; one drawn again at the same place and scale is drawn from its coverage
// kept from before, in one step instead of glyph by glyph.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/geometry/Color.h"
#include "platform/engine/geometry/Rect.h"
#include "platform/engine/scene/TextAlign.h"
#include "platform/render/FontCache.h"
#include "platform/render/PixelRect.h"
#include "platform/render/SurfaceRef.h"

namespace render {

struct TextStyle {
    std::string font;  // fontconfig pattern; empty: the default Hangul font
    double size = 30;
    engine::Color color{0, 0, 0, 255};
    double alpha = 1;  // on top of the colour's own alpha
    engine::TextAlign align = engine::TextAlign::kLeft;
    double lineHeight = 1.4;  // line distance as a multiple of the size
};

// Where the lines of a text go in its box, y pointing down from the box's top-left corner.
struct TextLayout {
    struct Line {
        std::string text;
        double x = 0, baseline = 0, advance = 0;
        std::vector<cairo_glyph_t> glyphs;  // the line's glyphs where they go in the box
    };
    std::vector<Line> lines;
    double ascent = 0, descent = 0;  // of the font, above and below a baseline

    // Where a caret after the text goes: the end of its last line (x, baseline); for no
    // text, the start the alignment gives in a box that wide.
    void CaretAt(engine::TextAlign align, double width, double height, double& x,
                 double& baseline) const;
    // A box that holds every glyph drawn, for a text in a box of that size.
    engine::Rect InkBox(double size) const;
};

// A text ready to be drawn, on any thread: its layout, font and colour, and where it was
// prepared at a place its coverage is kept for, that coverage (else it is drawn glyph by
// glyph). Holds what it draws with, whatever the painter's caches drop meanwhile.
struct PreparedText {
    std::shared_ptr<const TextLayout> layout;  // null: nothing to draw
    cairo_font_face_t* face = nullptr;         // the font cache's, which outlives the frame
    double size = 0;
    double red = 0, green = 0, blue = 0, alpha = 0;
    SurfaceRef mask;
    double maskX = 0, maskY = 0;  // where the mask goes in the device space
};

class TextPainter {
public:
    explicit TextPainter(FontCache& fonts) : m_fonts(fonts) {}
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // The lines the text occupies at the style's font, wrapped to width (no wrap when width
    // is not positive); bytes that are not UTF-8 become U+FFFD, so the lines are UTF-8.
    std::vector<std::string> Lines(const TextStyle& style, std::string_view bytes, double width);
    // How far one line of UTF-8 advances at the style's font.
    double Width(const TextStyle& style, const std::string& line);

    // The text laid out in the box (0, 0, width, height); with `wrap`, lines longer than the
    // width continue on the next line. Kept: the same text, font and box give the same one.
    std::shared_ptr<const TextLayout> Layout(const TextStyle& style, std::string_view text,
                                             double width, double height, bool wrap = true);

    // Draws into the box (0, 0, width, height) of cr's user space, y pointing down. Given the
    // device pixels cr's clip lets through whole, a text kept from before is drawn from its
    // coverage where it lies wholly within them (a clip that cuts a pixel would blend it a
    // little otherwise).
    void Draw(cairo_t* cr, const TextStyle& style, std::string_view text, double width,
              double height, bool wrap = true, const PixelRect* whole = nullptr);

    // Draw in two steps: first, on the painter's thread, the text made ready for the place
    // cr puts it at (`whole` as for Draw); then it drawn there, from its kept coverage where
    // it has one, else glyph by glyph.
    PreparedText Prepare(cairo_t* cr, const TextStyle& style,
                         std::shared_ptr<const TextLayout> layout, const PixelRect* whole);
    static void Paint(cairo_t* cr, const PreparedText& text);

    // At most this many layouts and this many bytes of kept coverage.
    static constexpr size_t kLayouts = 2048;
    static constexpr size_t kMaskBytes = size_t(32) << 20;

private:
    struct LayoutKey {
        std::string font, text;
        double size, lineHeight, width, height;
        engine::TextAlign align;
        bool wrap;
    };
    // A key made of views, to look a layout up without copying its text.
    struct LayoutKeyView {
        std::string_view font, text;
        double size, lineHeight, width, height;
        engine::TextAlign align;
        bool wrap;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(const LayoutKeyView& k) const;
        size_t operator()(const LayoutKey& k) const;
    };
    struct KeyEqual {
        using is_transparent = void;
        static LayoutKeyView View(const LayoutKey& k) {
            return {k.font, k.text, k.size, k.lineHeight, k.width, k.height, k.align, k.wrap};
        }
        static LayoutKeyView View(const LayoutKeyView& k) { return k; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            const LayoutKeyView l = View(a), r = View(b);
            return l.font == r.font && l.text == r.text && l.size == r.size &&
                   l.lineHeight == r.lineHeight && l.width == r.width && l.height == r.height &&
                   l.align == r.align && l.wrap == r.wrap;
        }
    };
    // A layout's coverage at one place: the matrix's scale (xx, yy) and translation (x0, y0),
    // and the target's device offset (dx, dy); a mask of the glyphs' pixels, put at (x, y) of
    // the device space. Without a surface the layout was drawn there once, glyph by glyph; a
    // second time makes the mask.
    struct Mask {
        double xx = 0, yy = 0, x0 = 0, y0 = 0, dx = 0, dy = 0;
        cairo_surface_t* surface = nullptr;
        double x = 0, y = 0;
        bool direct = false;  // the glyphs reach past the mask: always drawn glyph by glyph
        uint64_t used = 0;
    };
    struct Kept {
        std::shared_ptr<const TextLayout> layout;
        std::vector<Mask> masks;
        uint64_t used = 0;
    };

    // The context texts are measured on: unscaled, so its units are the box's.
    cairo_t* Measure(const TextStyle& style);
    void Select(cairo_t* cr, const TextStyle& style);
    void Wrap(cairo_t* cr, std::string_view line, double width, std::vector<std::string>& out);
    TextLayout MakeLayout(const TextStyle& style, std::string_view text, double width,
                          double height, bool wrap);
    static void ShowGlyphs(cairo_t* cr, const TextLayout& layout);
    // The mask to draw `kept` with at cr's matrix `m` (upright), or null for glyph by glyph.
    Mask* MaskFor(cairo_t* cr, const TextStyle& style, Kept& kept, const cairo_matrix_t& m,
                  const PixelRect& whole);
    bool MakeMask(const TextStyle& style, const TextLayout& layout, Mask& mask);
    void DropMask(Mask& mask);
    void TrimLayouts();
    void TrimMasks();

    FontCache& m_fonts;
    cairo_t* m_pMeasure = nullptr;
    std::unordered_map<LayoutKey, const TextLayout*, KeyHash, KeyEqual> m_layouts;
    std::unordered_map<const TextLayout*, Kept> m_kept;
    size_t m_nMaskBytes = 0;
    uint64_t m_nUses = 0;
};

}  // namespace render
