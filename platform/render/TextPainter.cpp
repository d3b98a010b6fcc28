#include "platform/render/TextPainter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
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

size_t Mix(size_t seed, size_t value) {
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

// Pixels of the mask around the ink, so that a glyph whose pixels reach a little past its
// measured ink is still held whole.
constexpr int kMaskMargin = 2;
// Scales and places within a pixel a layout keeps masks for.
constexpr size_t kMasksPerLayout = 4;

// Any coverage on the mask's outermost pixels: the ink may reach past it.
bool TouchesEdge(cairo_surface_t* mask) {
    const unsigned char* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    const int width = cairo_image_surface_get_width(mask);
    const int height = cairo_image_surface_get_height(mask);
    for (int x = 0; x < width; ++x)
        if (data[x] || data[(height - 1) * stride + x]) return true;
    for (int y = 0; y < height; ++y)
        if (data[y * stride] || data[y * stride + width - 1]) return true;
    return false;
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

size_t TextPainter::KeyHash::operator()(const LayoutKeyView& k) const {
    size_t seed = std::hash<std::string_view>()(k.text);
    seed = Mix(seed, std::hash<std::string_view>()(k.font));
    for (double d : {k.size, k.lineHeight, k.width, k.height})
        seed = Mix(seed, std::hash<double>()(d));
    return Mix(seed, static_cast<size_t>(k.align) * 2 + k.wrap);
}

size_t TextPainter::KeyHash::operator()(const LayoutKey& k) const {
    return (*this)(KeyEqual::View(k));
}

TextPainter::~TextPainter() {
    for (auto& [layout, kept] : m_kept)
        for (Mask& mask : kept.masks) DropMask(mask);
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

TextLayout TextPainter::MakeLayout(const TextStyle& style, std::string_view text, double width,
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
    cairo_scaled_font_t* measured = cairo_get_scaled_font(cr);
    for (auto& line : lines) {
        const double advance = Advance(cr, line);
        TextLayout::Line laid{
            std::move(line), AlignedX(style.align, width, advance), baseline, advance, {}};
        // The glyphs go where the layout put them in the box's units, so only their shapes
        // come from the scale they are drawn at.
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(measured, laid.x, laid.baseline, laid.text.c_str(),
                                             static_cast<int>(laid.text.size()), &glyphs, &count,
                                             nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS)
            laid.glyphs.assign(glyphs, glyphs + count);
        cairo_glyph_free(glyphs);
        layout.lines.push_back(std::move(laid));
        baseline += step;
    }
    return layout;
}

std::shared_ptr<const TextLayout> TextPainter::Layout(const TextStyle& style, std::string_view text,
                                                      double width, double height, bool wrap) {
    // Width places the lines even where they do not wrap.
    const LayoutKeyView key{style.font, text,   style.size,  style.lineHeight,
                            width,      height, style.align, wrap};
    if (auto it = m_layouts.find(key); it != m_layouts.end()) {
        Kept& kept = m_kept.at(it->second);
        kept.used = ++m_nUses;
        return kept.layout;
    }
    auto layout = std::make_shared<const TextLayout>(MakeLayout(style, text, width, height, wrap));
    m_layouts.emplace(LayoutKey{std::string(key.font), std::string(key.text), key.size,
                                key.lineHeight, key.width, key.height, key.align, key.wrap},
                      layout.get());
    m_kept.emplace(layout.get(), Kept{layout, {}, ++m_nUses});
    if (m_layouts.size() > kLayouts) TrimLayouts();
    return layout;
}

// The least recently used half goes, with its masks.
void TextPainter::TrimLayouts() {
    std::vector<uint64_t> uses;
    uses.reserve(m_kept.size());
    for (const auto& [layout, kept] : m_kept) uses.push_back(kept.used);
    std::nth_element(uses.begin(), uses.begin() + uses.size() / 2, uses.end());
    const uint64_t oldest = uses[uses.size() / 2];
    for (auto it = m_layouts.begin(); it != m_layouts.end();) {
        auto kept = m_kept.find(it->second);
        if (kept->second.used >= oldest) {
            ++it;
            continue;
        }
        for (Mask& mask : kept->second.masks) DropMask(mask);
        m_kept.erase(kept);
        it = m_layouts.erase(it);
    }
}

void TextPainter::DropMask(Mask& mask) {
    if (!mask.surface) return;
    m_nMaskBytes -= size_t(cairo_image_surface_get_stride(mask.surface)) *
                    size_t(cairo_image_surface_get_height(mask.surface));
    cairo_surface_destroy(mask.surface);
    mask.surface = nullptr;
}

// Masks go, the least recently used first, until a quarter of the room is free again.
void TextPainter::TrimMasks() {
    std::vector<std::pair<uint64_t, Mask*>> masks;
    for (auto& [layout, kept] : m_kept)
        for (Mask& mask : kept.masks)
            if (mask.surface) masks.emplace_back(mask.used, &mask);
    std::sort(masks.begin(), masks.end(),
              [](const auto& l, const auto& r) { return l.first < r.first; });
    for (auto& [used, mask] : masks) {
        if (m_nMaskBytes <= kMaskBytes / 4 * 3) break;
        DropMask(*mask);
    }
}

void TextPainter::Draw(cairo_t* cr, const TextStyle& style, std::string_view text, double width,
                       double height, bool wrap, const PixelRect* whole) {
    if (text.empty()) return;
    const PreparedText prepared =
        Prepare(cr, style, Layout(style, text, width, height, wrap), whole);
    Paint(cr, prepared);
}

PreparedText TextPainter::Prepare(cairo_t* cr, const TextStyle& style,
                                  std::shared_ptr<const TextLayout> layout,
                                  const PixelRect* whole) {
    PreparedText prepared;
    if (!layout || layout->lines.empty()) {
        prepared.layout = std::move(layout);
        return prepared;
    }
    prepared.face = m_fonts.Face(style.font);
    prepared.size = style.size;
    prepared.red = style.color.r / 255.0;
    prepared.green = style.color.g / 255.0;
    prepared.blue = style.color.b / 255.0;
    prepared.alpha = style.color.a / 255.0 * style.alpha;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    auto kept = m_kept.find(layout.get());
    if (whole && kept != m_kept.end() && m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0) {
        if (const Mask* mask = MaskFor(cr, style, kept->second, m, *whole)) {
            prepared.mask = SurfaceRef(mask->surface);
            prepared.maskX = mask->x;
            prepared.maskY = mask->y;
        }
    }
    prepared.layout = std::move(layout);
    return prepared;
}

void TextPainter::ShowGlyphs(cairo_t* cr, const TextLayout& layout) {
    for (const auto& line : layout.lines)
        if (!line.glyphs.empty())
            cairo_show_glyphs(cr, line.glyphs.data(), static_cast<int>(line.glyphs.size()));
}

void TextPainter::Paint(cairo_t* cr, const PreparedText& text) {
    if (!text.layout || text.layout->lines.empty()) return;
    cairo_set_source_rgba(cr, text.red, text.green, text.blue, text.alpha);
    if (text.mask) {
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_mask_surface(cr, text.mask.get(), text.maskX, text.maskY);
        cairo_restore(cr);
    } else {
        // The font only where glyphs are drawn: threads drawing at once share cairo's fonts.
        cairo_set_font_face(cr, text.face);
        cairo_set_font_size(cr, text.size);
        ShowGlyphs(cr, *text.layout);
    }
    cairo_new_path(cr);
}

TextPainter::Mask* TextPainter::MaskFor(cairo_t* cr, const TextStyle& style, Kept& kept,
                                        const cairo_matrix_t& m, const PixelRect& whole) {
    double dx = 0, dy = 0;
    cairo_surface_get_device_offset(cairo_get_group_target(cr), &dx, &dy);
    const uint64_t use = ++m_nUses;
    kept.used = use;
    for (Mask& mask : kept.masks) {
        if (mask.xx != m.xx || mask.yy != m.yy || mask.x0 != m.x0 || mask.y0 != m.y0 ||
            mask.dx != dx || mask.dy != dy)
            continue;
        mask.used = use;
        if (mask.direct) return nullptr;
        if (!mask.surface && !MakeMask(style, *kept.layout, mask)) {
            mask.direct = true;
            return nullptr;
        }
        const PixelRect at{int(mask.x), int(mask.y), cairo_image_surface_get_width(mask.surface),
                           cairo_image_surface_get_height(mask.surface)};
        return at.Intersection(whole) == at ? &mask : nullptr;
    }
    // Seen here for the first time: drawn glyph by glyph, and noted.
    if (kept.masks.size() >= kMasksPerLayout) {
        auto oldest =
            std::min_element(kept.masks.begin(), kept.masks.end(),
                             [](const Mask& l, const Mask& r) { return l.used < r.used; });
        DropMask(*oldest);
        kept.masks.erase(oldest);
    }
    Mask seen;
    seen.xx = m.xx, seen.yy = m.yy, seen.x0 = m.x0, seen.y0 = m.y0, seen.dx = dx, seen.dy = dy;
    seen.used = use;
    kept.masks.push_back(seen);
    return nullptr;
}

// The glyphs drawn at their pixels in the target: each glyph at the whole pixel cairo rounds
// its position to there, computed as cairo computes it (the matrix's scale, then its
// translation and the target's offset, then rounding half up), so the mask holds the very
// pixels the glyphs would cover, whatever the rounding of positions near half a pixel.
bool TextPainter::MakeMask(const TextStyle& style, const TextLayout& layout, Mask& mask) {
    const double tx = mask.x0 + mask.dx, ty = mask.y0 + mask.dy;
    auto round = [](double v) {
        const double down = std::floor(v);
        return v - down >= 0.5 ? down + 1 : down;
    };
    // cairo puts a line of one glyph where its position less the glyph picture's own offset
    // rounds to; that difference is exact but for a position a hair from half a pixel, drawn
    // glyph by glyph then.
    auto nearHalf = [](double v) { return std::abs(v - std::floor(v) - 0.5) < 1e-6; };
    std::vector<std::vector<cairo_glyph_t>> lines;
    for (const auto& line : layout.lines) {
        std::vector<cairo_glyph_t> placed = line.glyphs;
        for (cairo_glyph_t& glyph : placed) {
            const double x = mask.xx * glyph.x + tx, y = mask.yy * glyph.y + ty;
            if (placed.size() == 1 && (nearHalf(x) || nearHalf(y))) return false;
            glyph.x = round(x), glyph.y = round(y);
        }
        lines.push_back(std::move(placed));
    }
    // Drawn in the target's pixels: the scale moves from the matrix into the font's.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* mc = cairo_create(scratch);
    cairo_surface_destroy(scratch);
    cairo_set_font_face(mc, m_fonts.Face(style.font));
    cairo_matrix_t font;
    cairo_matrix_init_scale(&font, style.size * mask.xx, style.size * mask.yy);
    cairo_set_font_matrix(mc, &font);
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(mc);
    double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const auto& line : lines) {
        if (line.empty()) continue;
        cairo_text_extents_t ink;
        cairo_scaled_font_glyph_extents(scaled, line.data(), static_cast<int>(line.size()), &ink);
        if (ink.width <= 0 || ink.height <= 0) continue;
        // The bearings are from the first glyph's origin.
        const double left = line[0].x + ink.x_bearing, top = line[0].y + ink.y_bearing;
        x0 = std::min(x0, left), y0 = std::min(y0, top);
        x1 = std::max(x1, left + ink.width), y1 = std::max(y1, top + ink.height);
    }
    cairo_destroy(mc);
    if (x1 <= x0 || y1 <= y0) return false;
    const int left = static_cast<int>(std::floor(x0)) - kMaskMargin;
    const int top = static_cast<int>(std::floor(y0)) - kMaskMargin;
    const int width = static_cast<int>(std::ceil(x1)) + kMaskMargin - left;
    const int height = static_cast<int>(std::ceil(y1)) + kMaskMargin - top;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    mc = cairo_create(surface);
    cairo_set_font_face(mc, m_fonts.Face(style.font));
    cairo_set_font_matrix(mc, &font);
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    for (auto& line : lines) {
        if (line.empty()) continue;
        for (cairo_glyph_t& glyph : line) glyph.x -= left, glyph.y -= top;
        cairo_show_glyphs(mc, line.data(), static_cast<int>(line.size()));
    }
    const bool drawn = cairo_status(mc) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(mc);
    cairo_surface_flush(surface);
    if (!drawn || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || TouchesEdge(surface)) {
        cairo_surface_destroy(surface);
        return false;
    }
    mask.surface = surface;
    // Where it goes in the context's device space.
    mask.x = left - mask.dx;
    mask.y = top - mask.dy;
    m_nMaskBytes += size_t(cairo_image_surface_get_stride(surface)) * size_t(height);
    if (m_nMaskBytes > kMaskBytes) TrimMasks();
    return mask.surface != nullptr;
}

}  // namespace render
