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

double AlignedX(engine::TextAlign align, double width, double advance) {
    if (align == engine::TextAlign::kCenter) return (width - advance) / 2;
    if (align == engine::TextAlign::kRight) return width - advance;
    return 0;
}

}  // namespace

void TextLayout::CaretAt(engine::TextAlign align, double width, double height, double& x,
                         double& baseline) const {
    if (lines.empty()) {
        x = AlignedX(align, width, 0);
        baseline = (height - ascent - descent) / 2 + ascent;
        return;
    }
    x = lines.back().x + lines.back().advance;
    baseline = lines.back().baseline;
}

engine::Rect TextLayout::InkBox(double size) const {
    if (lines.empty()) return {};
    // Glyphs may reach a little past their advance (italics, wide strokes).
    const double overhang = size * 0.15;
    double x0 = lines[0].x, x1 = x0, y0 = lines[0].baseline, y1 = y0;
    for (const Line& line : lines) {
        x0 = std::min(x0, line.x);
        x1 = std::max(x1, line.x + line.advance);
        y0 = std::min(y0, line.baseline);
        y1 = std::max(y1, line.baseline);
    }
    x0 -= overhang, x1 += overhang, y0 -= ascent + overhang, y1 += descent + overhang;
    return {{float(x0), float(y0)}, {float(x1 - x0), float(y1 - y0)}};
}

TextPainter::~TextPainter() {
    if (m_pMeasure) cairo_destroy(m_pMeasure);
}

cairo_t* TextPainter::Measure(const TextStyle& style) {
    if (!m_pMeasure) {
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        m_pMeasure = cairo_create(scratch);
        cairo_surface_destroy(scratch);  // the context keeps it
    }
    Select(m_pMeasure, style);
    return m_pMeasure;
}

void TextPainter::Select(cairo_t* cr, const TextStyle& style) {
    cairo_set_font_face(cr, m_fonts.Face(style.font));
    cairo_set_font_size(cr, style.size);
}

double TextPainter::Width(const TextStyle& style, const std::string& line) {
    return Advance(Measure(style), line);
}

std::vector<std::string> TextPainter::Lines(const TextStyle& style, std::string_view bytes,
                                            double width) {
    cairo_t* cr = Measure(style);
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

TextLayout TextPainter::Layout(const TextStyle& style, std::string_view text, double width,
                               double height, bool wrap) {
    TextLayout layout;
    std::vector<std::string> lines =
        text.empty() ? std::vector<std::string>{} : Lines(style, text, wrap ? width : 0);
    cairo_t* cr = Measure(style);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    layout.ascent = font.ascent;
    layout.descent = font.descent;
    const double step = style.size * style.lineHeight;
    const double block = step * static_cast<double>(lines.size());
    const double top = (height - block) / 2;
    // Centre each line's ascent and descent within its line step.
    double baseline = top + (step - (font.ascent + font.descent)) / 2 + font.ascent;
    for (auto& line : lines) {
        const double advance = Advance(cr, line);
        layout.lines.push_back(
            {std::move(line), AlignedX(style.align, width, advance), baseline, advance});
        baseline += step;
    }
    return layout;
}

void TextPainter::Draw(cairo_t* cr, const TextStyle& style, std::string_view text, double width,
                       double height, bool wrap) {
    if (text.empty()) return;
    Draw(cr, style, Layout(style, text, width, height, wrap));
}

// The glyphs go where the layout put them in the box's units, so only their shapes come
// from the scale drawn at.
void TextPainter::Draw(cairo_t* cr, const TextStyle& style, const TextLayout& layout) {
    if (layout.lines.empty()) return;
    cairo_scaled_font_t* measured = cairo_get_scaled_font(Measure(style));
    Select(cr, style);
    cairo_set_source_rgba(cr, style.color.r / 255.0, style.color.g / 255.0, style.color.b / 255.0,
                          style.color.a / 255.0 * style.alpha);
    for (const auto& line : layout.lines) {
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(measured, line.x, line.baseline, line.text.c_str(),
                                             static_cast<int>(line.text.size()), &glyphs, &count,
                                             nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS)
            cairo_show_glyphs(cr, glyphs, count);
        cairo_glyph_free(glyphs);
    }
    cairo_new_path(cr);
}

}  // namespace render
