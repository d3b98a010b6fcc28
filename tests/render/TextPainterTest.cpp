// Texts: the default font has Hangul, lines break at "\n" and wrap to the box, and drawing
// puts the text where its alignment says.
#include <cairo-ft.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/image/Image.h"
#include "platform/render/FontCache.h"
#include "platform/render/TextPainter.h"

namespace {

using engine::TextAlign;
using render::FontCache;
using Frame = image::Image;
using render::TextPainter;
using render::TextStyle;
using ::testing::ElementsAre;

class TextPainterTest : public ::testing::Test {
protected:
    TextPainterTest()
        : m_frame(400, 200), m_cr(cairo_create(m_frame.Surface())), m_painter(m_fonts) {}
    ~TextPainterTest() override { cairo_destroy(m_cr); }

    // Ink columns: the leftmost and rightmost x with a dark pixel.
    std::pair<int, int> InkSpan() const {
        int left = m_frame.Width(), right = -1;
        for (int y = 0; y < m_frame.Height(); ++y)
            for (int x = 0; x < m_frame.Width(); ++x)
                if ((m_frame.Pixel(x, y) >> 24) > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return {left, right};
    }

    FontCache m_fonts;
    Frame m_frame;
    cairo_t* m_cr;
    TextPainter m_painter;
    TextStyle m_style;
};

TEST_F(TextPainterTest, DefaultFontHasHangul) {
    cairo_scaled_font_t* scaled = nullptr;
    cairo_set_font_face(m_cr, m_fonts.Face(""));
    scaled = cairo_get_scaled_font(m_cr);
    FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
    ASSERT_NE(face, nullptr);
    EXPECT_NE(FT_Get_Char_Index(face, 0xD55C), 0u);  // 한
    EXPECT_NE(FT_Get_Char_Index(face, 0xAE00), 0u);  // 글
    cairo_ft_scaled_font_unlock_face(scaled);
}

TEST_F(TextPainterTest, BreaksAndWraps) {
    m_style.size = 20;
    EXPECT_THAT(m_painter.Lines(m_style, "첫 줄\n\n셋째 줄", 0),
                ElementsAre("첫 줄", "", "셋째 줄"));
    // Each word fits, two do not: one word per line.
    EXPECT_THAT(m_painter.Lines(m_style, "서비스 시작 요청", 70),
                ElementsAre("서비스", "시작", "요청"));
    // A word wider than the box breaks between characters, never inside one.
    auto lines = m_painter.Lines(m_style, "가나다라마바사아자차", 50);
    ASSERT_GT(lines.size(), 1u);
    std::string joined;
    for (const auto& l : lines) joined += l;
    EXPECT_EQ(joined, "가나다라마바사아자차");
    for (const auto& l : lines) EXPECT_EQ(l.size() % 3, 0u) << l;
}

TEST_F(TextPainterTest, AlignsInTheBox) {
    m_style.size = 40;
    m_style.align = TextAlign::kRight;
    m_painter.Draw(m_cr, m_style, "확인", 400, 200);
    auto [left, right] = InkSpan();
    EXPECT_GT(left, 250);
    EXPECT_GE(right, 390);

    cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(m_cr);
    cairo_set_operator(m_cr, CAIRO_OPERATOR_OVER);
    m_style.align = TextAlign::kCenter;
    m_painter.Draw(m_cr, m_style, "확인", 400, 200);
    auto [cl, cr] = InkSpan();
    EXPECT_NEAR((cl + cr) / 2.0, 200, 4);
}

// A text drawn again at the same place comes from the coverage kept the first times: the
// same pixels as glyph by glyph, over any background, in any colour, at any scale, and far
// into a frame, where a glyph's position near half a pixel rounds as the frame rounds it.
TEST_F(TextPainterTest, AKeptTextDrawsTheSamePixelsAsItsGlyphs) {
    struct Case {
        double scale, x, y;
    };
    const Case cases[] = {{1, 0, 0},       {1, 10.5, 3.25},     {0.5, 7.3, 11.9},
                          {2, 1.75, 0.5},  {1.3333, 3.1, 2.6},  {0.2578, 0.4, 0.8},
                          {1, 600, 20},    {1, 1000.5, 7},      {2, 1990.25, 3.5},
                          {0.5, 2100, 40}, {1.3333, 1500.1, 9}, {1.5, 700.5, 0.5}};
    struct Shown {
        engine::TextAlign align;
        double width;
        const char* text;
    };
    const Shown texts[] = {{TextAlign::kLeft, 300, "2026-12-22 건 fi\n둘째 줄 Wy"},
                           {TextAlign::kCenter, 160, "경과(분)"},
                           {TextAlign::kRight, 300, "초 후 새로고침"},
                           {TextAlign::kCenter, 132, "7"},
                           {TextAlign::kRight, 64, "건"}};
    m_style.size = 26;
    m_style.color = {27, 36, 51, 200};
    for (const Shown& shown : texts) {
        m_style.align = shown.align;
        for (const Case& c : cases) {
            Frame frames[3] = {Frame(2400, 140), Frame(2400, 140), Frame(2400, 140)};
            for (Frame& frame : frames) {
                cairo_t* cr = cairo_create(frame.Surface());
                cairo_set_source_rgb(cr, 0.9, 0.95, 1);
                cairo_paint(cr);
                cairo_translate(cr, c.x, c.y);
                cairo_scale(cr, c.scale, c.scale);
                m_painter.Draw(cr, m_style, shown.text, shown.width, 80);
                cairo_destroy(cr);
                cairo_surface_flush(frame.Surface());
            }
            EXPECT_TRUE(image::SamePixels(frames[0], frames[1]))
                << shown.text << " at " << c.x << ", scale " << c.scale;
            EXPECT_TRUE(image::SamePixels(frames[0], frames[2]))
                << shown.text << " at " << c.x << ", scale " << c.scale;
        }
    }
}

}  // namespace
