#include "platform/render/TextPainter.h"

#include <algorithm>
#include <utility>

#include "util/Utf8.h"

namespace render {

namespace {

double Advance(cairo_t* cr, const std::string& s) {
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s.c_str(), &ext);
    return ext.x_advance;
}

// Length of the UTF-8 sequence that starts with byte c (1 for stray continuation bytes).
size_t SequenceLength(unsigned char c) {
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

}  // namespace

void TextPainter::Select(cairo_t* cr, const TextStyle& style) {
    cairo_set_font_face(cr, m_fonts.Face(style.font));
    cairo_set_font_size(cr, style.size);
}

std::vector<std::string> TextPainter::Lines(cairo_t* cr, const TextStyle& style,
                                            std::string_view bytes, double width) {
    Select(cr, style);
    // cairo refuses a text that is not UTF-8 and draws nothing more on that context.
    const std::string valid = ToValidUtf8(bytes);
    const std::string_view text = valid;
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (width > 0)
            Wrap(cr, line, width, lines);
        else
            lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

// Breaks at spaces; a word wider than the box is broken between characters. An empty line
// stays as one empty line.
void TextPainter::Wrap(cairo_t* cr, std::string_view line, double width,
                       std::vector<std::string>& out) {
    std::string current;
    size_t pos = 0;
    while (true) {
        size_t space = line.find(' ', pos);
        std::string_view word = line.substr(pos, space == line.npos ? line.npos : space - pos);
        std::string candidate =
            current.empty() ? std::string(word) : current + " " + std::string(word);
        if (Advance(cr, candidate) <= width) {
            current = std::move(candidate);
        } else {
            if (!current.empty()) out.push_back(std::exchange(current, {}));
            for (size_t i = 0; i < word.size();) {
                size_t n =
                    std::min(SequenceLength(static_cast<unsigned char>(word[i])), word.size() - i);
                std::string next = current + std::string(word.substr(i, n));
                if (!current.empty() && Advance(cr, next) > width)
                    out.push_back(std::exchange(current, std::string(word.substr(i, n))));
                else
                    current = std::move(next);
                i += n;
            }
        }
        if (space == line.npos) break;
        pos = space + 1;
    }
    out.push_back(std::move(current));
}

void TextPainter::Draw(cairo_t* cr, const TextStyle& style, std::string_view text, double width,
                       double height, bool wrap) {
    if (text.empty()) return;
    std::vector<std::string> lines = Lines(cr, style, text, wrap ? width : 0);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    double step = style.size * style.lineHeight;
    double block = step * static_cast<double>(lines.size());
    double top = (height - block) / 2;
    // Centre each line's ascent and descent within its line step.
    double baseline = top + (step - (font.ascent + font.descent)) / 2 + font.ascent;
    cairo_set_source_rgba(cr, style.color.r / 255.0, style.color.g / 255.0, style.color.b / 255.0,
                          style.color.a / 255.0 * style.alpha);
    for (const auto& line : lines) {
        double advance = Advance(cr, line);
        double x = 0;
        if (style.align == engine::TextAlign::kCenter) x = (width - advance) / 2;
        if (style.align == engine::TextAlign::kRight) x = width - advance;
        cairo_move_to(cr, x, baseline);
        cairo_show_text(cr, line.c_str());
        baseline += step;
    }
    cairo_new_path(cr);
}

}  // namespace render
