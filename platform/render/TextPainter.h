#pragma once
// Draws a text into a box: line breaks at "\n", words wrapped to the box width, each line
// aligned left, centre or right, the block centred vertically.
#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/geometry/Color.h"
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

class TextPainter {
public:
    explicit TextPainter(FontCache& fonts) : m_fonts(fonts) {}

    // The lines the text occupies at the style's font, wrapped to width (no wrap when width
    // is not positive); bytes that are not UTF-8 become U+FFFD, so the lines are UTF-8.
    std::vector<std::string> Lines(cairo_t* cr, const TextStyle& style, std::string_view bytes,
                                   double width);

    // Draws into the box (0, 0, width, height) of cr's user space, y pointing down;
    // with `wrap`, lines longer than the width continue on the next line.
    void Draw(cairo_t* cr, const TextStyle& style, std::string_view text, double width,
              double height, bool wrap = true);

private:
    void Select(cairo_t* cr, const TextStyle& style);
    void Wrap(cairo_t* cr, std::string_view line, double width, std::vector<std::string>& out);

    FontCache& m_fonts;
};

}  // namespace render
