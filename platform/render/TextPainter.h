#pragma once
// Draws a text into a box: line breaks at "\n", words wrapped to the box width, each line
// aligned left, centre or right, the block centred vertically. Texts are laid out at the
// style's size in the box's own units (the design's), whatever scale they are drawn at, so
// a text breaks and spaces its lines and glyphs alike in a window of any size.
#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/geometry/Color.h"
#include "platform/engine/geometry/Rect.h"
#include "platform/engine/scene/TextAlign.h"
#include "platform/render/FontCache.h"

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
    // width continue on the next line.
    TextLayout Layout(const TextStyle& style, std::string_view text, double width, double height,
                      bool wrap = true);

    // Draws into the box (0, 0, width, height) of cr's user space, y pointing down.
    void Draw(cairo_t* cr, const TextStyle& style, std::string_view text, double width,
              double height, bool wrap = true);
    void Draw(cairo_t* cr, const TextStyle& style, const TextLayout& layout);

private:
    // The context texts are measured on: unscaled, so its units are the box's.
    cairo_t* Measure(const TextStyle& style);
    void Select(cairo_t* cr, const TextStyle& style);
    void Wrap(cairo_t* cr, std::string_view line, double width, std::vector<std::string>& out);

    FontCache& m_fonts;
    cairo_t* m_pMeasure = nullptr;
};

}  // namespace render
