// What counts as different: a re-drawn screen and an edge moved by a fraction of a pixel
// do not; a text moved by one point of the 540 x 960 screen, or a picture gone, do.
// Masks leave boxes out and the tolerance allows a share of pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/desktop/baseline/Comparison.h"
#include "platform/desktop/script/ScreenBaseline.h"
#include "platform/image/Image.h"
#include "tests/support/ServiceScreen.h"

namespace {

using baseline::Compare;
using baseline::CompareOptions;
using baseline::MaskBox;
using Picture = image::Image;

// White picture with a black square of side `side` at (x, y).
Picture Square(int width, int height, int x, int y, int side) {
    Picture picture(width, height);
    cairo_t* cr = cairo_create(picture.Surface());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, x, y, side, side);
    cairo_fill(cr);
    cairo_destroy(cr);
    return picture;
}

// Anti-aliased shapes (a circle, a thin slanted bar, a triangle) moved by (dx, dy).
Picture Shapes(double dx, double dy) {
    Picture picture(200, 120);
    cairo_t* cr = cairo_create(picture.Surface());
    cairo_set_source_rgb(cr, 0.95, 0.93, 0.85);
    cairo_paint(cr);
    cairo_translate(cr, dx, dy);
    cairo_set_source_rgb(cr, 0.1, 0.2, 0.6);
    cairo_arc(cr, 50, 60, 37.3, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
    cairo_move_to(cr, 100, 100);
    cairo_line_to(cr, 130, 15);
    cairo_line_to(cr, 133, 16);
    cairo_line_to(cr, 103, 101);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 150.2, 100.7);
    cairo_line_to(cr, 190.4, 95.1);
    cairo_line_to(cr, 170.9, 20.3);
    cairo_fill(cr);
    cairo_destroy(cr);
    return picture;
}

TEST(ComparisonTest, SubPixelOffsetsOfEdgesAreAntiAliasing) {
    const Picture expected = Shapes(0, 0);
    for (const auto& [dx, dy] : {std::pair{0.25, 0.0}, {0.0, 0.3}, {-0.2, 0.2}}) {
        const Picture actual = Shapes(dx, dy);
        const auto result = Compare(actual.Surface(), expected.Surface());
        EXPECT_TRUE(result.passed) << dx << "," << dy << ": " << result.differing;
        // Passing because of the anti-aliasing rule, not because nothing changed.
        EXPECT_GT(result.antiAliased, 20) << dx << "," << dy;
    }
    // A whole pixel is a move, not anti-aliasing.
    for (const auto& [dx, dy] : {std::pair{1.0, 0.0}, {0.0, 1.0}}) {
        const auto result = Compare(Shapes(dx, dy).Surface(), expected.Surface());
        EXPECT_FALSE(result.passed) << dx << "," << dy;
        EXPECT_GT(result.differing, 100) << dx << "," << dy;
    }
}

TEST(ComparisonTest, ColoursWithinTheThresholdAreTheSame) {
    auto flat = [](double grey) {
        Picture picture(10, 10);
        cairo_t* cr = cairo_create(picture.Surface());
        cairo_set_source_rgb(cr, grey, grey, grey);
        cairo_paint(cr);
        cairo_destroy(cr);
        return picture;
    };
    const Picture expected = flat(0.5);
    EXPECT_TRUE(Compare(flat(0.5 + 8 / 255.0).Surface(), expected.Surface()).passed);
    const auto visible = Compare(flat(0.5 + 40 / 255.0).Surface(), expected.Surface());
    EXPECT_FALSE(visible.passed);
    EXPECT_EQ(visible.differing, 100);
    CompareOptions lenient;
    lenient.threshold = 0.2;
    EXPECT_TRUE(Compare(flat(0.5 + 40 / 255.0).Surface(), expected.Surface(), lenient).passed);
}

TEST(ComparisonTest, ToleranceIsAShareOfTheComparedPixels) {
    // 100 of 10000 pixels differ: 1 %.
    const Picture expected = Square(100, 100, 0, 0, 0);
    const Picture actual = Square(100, 100, 20, 20, 10);
    struct Case {
        double tolerance;
        std::vector<MaskBox> masks;
        int64_t differing;
        int64_t compared;
        bool passed;
    } cases[] = {
        {0, {}, 100, 10000, false},
        {0.0099, {}, 100, 10000, false},
        {0.01, {}, 100, 10000, true},
        // Half the square masked, the mask reaching out of the picture: 50 left of 5000.
        {0.0099, {{-10, 25, 200, 50}}, 50, 5000, false},
        {0.01, {{-10, 25, 200, 50}}, 50, 5000, true},
        // Overlapping masks over the whole square count their pixels once.
        {0, {{20, 20, 10, 10}, {15, 15, 10, 10}}, 0, 10000 - 100 - 75, true},
    };
    for (const Case& c : cases) {
        CompareOptions options;
        options.tolerance = c.tolerance;
        options.masks = c.masks;
        const auto result = Compare(actual.Surface(), expected.Surface(), options);
        EXPECT_EQ(result.differing, c.differing) << c.tolerance;
        EXPECT_EQ(result.compared, c.compared) << c.tolerance;
        EXPECT_DOUBLE_EQ(result.share, double(c.differing) / c.compared);
        EXPECT_EQ(result.passed, c.passed) << c.tolerance << " masks " << c.masks.size();
    }
}

TEST(ComparisonTest, SizesMustMatch) {
    const Picture small = Square(100, 50, 0, 0, 0);
    const Picture large = Square(100, 51, 0, 0, 0);
    const auto result = Compare(small.Surface(), large.Surface());
    EXPECT_FALSE(result.sizesMatch);
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.error, "the picture is 100x50, the expected one 100x51");
    EXPECT_TRUE(Compare(small.Surface(), small.Surface()).passed);
}

// The pixel box of a node of the screen in the frame, as expect-screenshot masks it.
MaskBox PixelBox(const engine::Node& node, engine::Size design, const image::Image& frame) {
    return desktop::PixelBox(node, engine::ShowAll::Fit(design, frame.Width(), frame.Height()));
}

// The service screen drawn by the renderer at the phone's size and at twice that; one
// point of the 540 x 960 screen is two of the layout's 1080 x 1920 design.
class ServiceScreenComparison : public ::testing::TestWithParam<int> {
protected:
    static constexpr float kOnePoint = 2;

    ServiceScreenComparison()
        : m_expected(GetParam(), GetParam() * 16 / 9), m_actual(GetParam(), GetParam() * 16 / 9) {
        m_screen.Draw(m_expected);
    }

    baseline::Comparison Redraw(const CompareOptions& options = {}) {
        m_screen.Draw(m_actual);
        return Compare(m_actual.Surface(), m_expected.Surface(), options);
    }
    engine::Node& Find(const std::string& name) { return *m_screen.root->FindNodeByName(name); }

    ServiceScreen m_screen;
    image::Image m_expected;
    image::Image m_actual;
};

TEST_P(ServiceScreenComparison, TheSameScreenDrawnAgainPasses) {
    const auto result = Redraw();
    EXPECT_TRUE(result.passed);
    EXPECT_EQ(result.differing, 0);
    EXPECT_EQ(result.compared, int64_t{m_actual.Width()} * m_actual.Height());
}

TEST_P(ServiceScreenComparison, ATextMovedByOnePointFails) {
    for (const auto& [dx, dy] : {std::pair{kOnePoint, 0.f}, {0.f, -kOnePoint}}) {
        engine::Node& money = Find("txt_money");
        const engine::Vec2 at = money.GetPosition();
        money.SetPosition({at.x + dx, at.y + dy});
        const auto result = Redraw();
        money.SetPosition(at);
        EXPECT_FALSE(result.passed) << dx << "," << dy;
        EXPECT_GT(result.differing, 10 * GetParam() / 540) << dx << "," << dy;
    }
}

TEST_P(ServiceScreenComparison, AMissingPictureFails) {
    Find("img_service_state").SetVisible(false);
    const auto result = Redraw();
    EXPECT_FALSE(result.passed);
    EXPECT_GT(result.differing, 100 * GetParam() / 540);
}

TEST_P(ServiceScreenComparison, AMaskOverTheChangeMakesItPass) {
    engine::Node& money = Find("txt_money");
    CompareOptions options;
    options.masks.push_back(PixelBox(money, m_screen.design, m_actual));
    const engine::Vec2 at = money.GetPosition();
    money.SetPosition({at.x + kOnePoint, at.y});
    options.masks.push_back(PixelBox(money, m_screen.design, m_actual));
    const auto result = Redraw(options);
    EXPECT_TRUE(result.passed) << result.differing;
    EXPECT_LT(result.compared, int64_t{m_actual.Width()} * m_actual.Height());
    // Without the masks the same change fails.
    EXPECT_FALSE(Redraw().passed);
}

INSTANTIATE_TEST_SUITE_P(PhoneAndDouble, ServiceScreenComparison, ::testing::Values(540, 1080));

}  // namespace
