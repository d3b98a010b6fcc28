// Drawing scenes: small scenes give the expected pixels at chosen points, and every panel
// of the shipped layout draws something, texts included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>

#include "platform/engine/layout/LayoutLoader.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Text.h"
#include "platform/engine/scene/TextField.h"
#include "platform/image/Image.h"
#include "platform/render/SceneRenderer.h"
#include "tools/tolvex-layout/LayoutPreview.h"

namespace {

using engine::LayoutLoader;
using Frame = image::Image;

// Pixels are compared as 0xAARRGGBB: alpha in the top byte, blue in the lowest.
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

// Each channel within `slack` of the expected colour.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int slack = 3) {
    // Shifts 0, 8, 16 and 24 take blue, green, red and alpha in turn. The bytes are held as int so
    // that the difference can go below zero. With the usual slack of 3, 0xFF7F7F7F passes for
    // 0xFF808080, while one channel off by 4 fails the whole pixel.
    for (int shift = 0; shift < 32; shift += 8) {
        int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
        if (std::abs(a - e) > slack) {
            char text[64];
            std::snprintf(text, sizeof text, "pixel %08X, expected %08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// A test writes the pictures it needs, builds a tree with Scene, draws it with Draw and reads
// pixels with At. GoogleTest makes a new fixture for each test, so the asset folder, engine and
// renderer are not shared between tests, but one renderer serves all the draws inside a test.
class SceneRendererTest : public ::testing::Test {
protected:
    SceneRendererTest() {
        std::filesystem::create_directories(m_assets);
        m_engine.GetAssetPaths().SetSearchPaths({m_assets});
    }
    // The body runs before the members are destroyed, so m_assets still names the folder here.
    ~SceneRendererTest() override { std::filesystem::remove_all(m_assets); }

    // A PNG of one colour in the asset folder.
    void Picture(const std::string& name, int w, int h, double r, double g, double b) {
        // Channels run from 0 to 1, and a source set without alpha is opaque. The context holds
        // its own reference to the surface, so destroying it first leaves the surface alive for
        // the PNG to be written; the last call then frees it.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, r, g, b);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_write_to_png(s, (m_assets / name).c_str());
        cairo_surface_destroy(s);
    }

    // Loads a 200 x 200 design whose root is `root`.
    std::unique_ptr<engine::Node> Scene(const std::string& root) {
        // `root` is pasted in as the value of the "root" key, and the added brace closes the outer
        // object, so callers pass one complete JSON object.
        auto loaded = LayoutLoader::Parse(
            R"({"format": "tolvex-layout", "version": 1, "designSize": [200, 200], "root": )" +
                root + "}",
            "scene.json");
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed parse is
        // recorded here with the loader's message and the null root is still returned.
        EXPECT_TRUE(loaded.root) << loaded.error;
        return std::move(loaded.root);
    }

    // Draws into a frame of the design's size, so design (x, y) is pixel (x, 199 - y).
    void Draw(engine::Node& root, int w = 200, int h = 200, engine::Size design = {200, 200}) {
        // A new frame for every draw, so no pixel of an earlier one can satisfy a check. The old
        // frame is freed here: a test that compares two draws must copy its pixels out first.
        m_frame = std::make_unique<Frame>(w, h);
        m_renderer.Draw(root, engine::ShowAll::Fit(design, w, h), *m_frame);
    }
    // Design y grows upwards and pixel rows grow downwards: At(75, 75) reads row 124. The 199
    // holds only for a frame 200 pixels high, so tests that draw at other sizes read m_frame
    // directly.
    uint32_t At(int x, int y) const { return m_frame->Pixel(x, 199 - y); }

    // The process id keeps test processes running side by side out of each other's folders.
    std::filesystem::path m_assets =
        std::filesystem::temp_directory_path() / ("tolvex-render-" + std::to_string(::getpid()));
    // Must stay declared before m_renderer, which is built with this engine's texture cache;
    // members are destroyed in reverse order, so the engine also outlives the renderer.
    engine::UiEngine m_engine{engine::AudioEngine::Output::kSilent};
    render::SceneRenderer m_renderer{m_engine.GetTextureCache()};
    std::unique_ptr<Frame> m_frame;
};

TEST_F(SceneRendererTest, PanelColourAndShowAllBorders) {
    auto root = Scene(R"({"kind": "panel", "size": [200, 200], "color": "#FF0000", "children": [
        {"kind": "panel", "position": [50, 50], "size": [50, 50], "color": "#0000FF"}]})");
    Draw(*root);
    // The blue panel covers 50 to 100 both ways, so x = 110 lies just past its right edge and
    // shows the root's red.
    EXPECT_TRUE(Near(At(10, 10), kRed));
    EXPECT_TRUE(Near(At(75, 75), kBlue));
    EXPECT_TRUE(Near(At(110, 75), kRed));

    // A 400 x 200 frame: scale 1, the design centred with black borders left and right.
    Draw(*root, 400, 200);
    // The design takes columns 100 to 299, so 50 and 350 fall in the borders. Column 110 is design
    // x = 10, and column 175 with row 124 is design (75, 75), inside the blue panel.
    EXPECT_TRUE(Near(m_frame->Pixel(50, 100), kBlack));
    EXPECT_TRUE(Near(m_frame->Pixel(350, 100), kBlack));
    EXPECT_TRUE(Near(m_frame->Pixel(110, 190), kRed));
    EXPECT_TRUE(Near(m_frame->Pixel(175, 124), kBlue));
    // Half the size: everything scales down by two.
    Draw(*root, 100, 100);
    // Each pixel now covers two design units: column 37 and row 62 land near design (75, 75), in
    // the blue panel, while column 55 is design x = 110, to its right.
    EXPECT_TRUE(Near(m_frame->Pixel(37, 62), kBlue));
    EXPECT_TRUE(Near(m_frame->Pixel(55, 62), kRed));
}

TEST_F(SceneRendererTest, PicturesStretchToTheNode) {
    Picture("blue.png", 10, 10, 0, 0, 1);
    auto root = Scene(R"({"kind": "panel", "size": [200, 200], "color": "#FFFFFF", "children": [
        {"kind": "image", "position": [0, 0], "size": [100, 40], "image": "blue.png"}]})");
    Draw(*root);
    // The 10 x 10 picture must fill 100 x 40. The first point is near the far corner, where an
    // unstretched or evenly scaled picture would not reach; the other two lie 5 units beyond the
    // right and top edges.
    EXPECT_TRUE(Near(At(95, 35), kBlue));
    EXPECT_TRUE(Near(At(105, 35), kWhite));
    EXPECT_TRUE(Near(At(50, 45), kWhite));
}

TEST_F(SceneRendererTest, CheckBoxShowsItsState) {
    auto root = Scene(R"({"kind": "checkbox", "name": "c", "size": [200, 200],
        "off": "#FFFFFF", "on": "#0000FF"})");
    Draw(*root);
    EXPECT_TRUE(Near(At(100, 100), kWhite));
    // The checkbox is itself the root here. The same tree is drawn again, so the new state has to
    // show without the scene being rebuilt.
    dynamic_cast<engine::CheckBox*>(root.get())->SetSelected(true);
    Draw(*root);
    EXPECT_TRUE(Near(At(100, 100), kBlue));
}

TEST_F(SceneRendererTest, DimButtonShowsItsDisabledLookOrFades) {
    Picture("on.png", 10, 10, 0, 0, 1);
    // Half of 255 is 127.5, so the grey comes out as 0x7F or 0x80, and either is within the slack.
    Picture("off.png", 10, 10, 0.5, 0.5, 0.5);
    auto root = Scene(R"({"kind": "panel", "size": [200, 200], "color": "#FFFFFF", "children": [
        {"kind": "button", "name": "a", "size": [100, 100], "normal": "on.png", "disabled": "off.png"},
        {"kind": "button", "name": "b", "position": [100, 0], "size": [100, 100], "normal": "#0000FF"}]})");
    Draw(*root);
    EXPECT_TRUE(Near(At(50, 50), kBlue));
    EXPECT_TRUE(Near(At(150, 50), kBlue));

    // Both buttons are dimmed, but only "a" names a disabled picture, so one draw covers both ways
    // of looking dim.
    for (const char* name : {"a", "b"})
        dynamic_cast<engine::Widget*>(root->GetChildByName(name))->SetBright(false);
    Draw(*root);
    EXPECT_TRUE(Near(At(50, 50), 0xFF808080));
    // No disabled look: the normal look at half strength over the white panel.
    EXPECT_TRUE(Near(At(150, 50), 0xFF8080FF, 4));
}

TEST_F(SceneRendererTest, ListViewClipsAndScrolls) {
    auto root = Scene(R"({"kind": "panel", "size": [200, 200], "color": "#FFFFFF", "children": [
        {"kind": "listview", "name": "list", "position": [50, 50], "size": [100, 100],
         "itemsMargin": 10, "children": [
            {"kind": "panel", "size": [100, 60], "color": "#FF0000"},
            {"kind": "panel", "size": [100, 60], "color": "#00FF00"},
            {"kind": "panel", "size": [100, 60], "color": "#0000FF"}]}]})");
    Draw(*root);
    // The list spans y = 50 to 150 and fills from the top: the red row takes 90 to 150, the margin
    // 80 to 90, and the green row 20 to 80. Without the clip, y = 40 would be green.
    EXPECT_TRUE(Near(At(100, 120), kRed));    // first row, from the top of the list
    EXPECT_TRUE(Near(At(100, 85), kWhite));   // the margin below it
    EXPECT_TRUE(Near(At(100, 60), kGreen));   // the second row, cut at the list's bottom
    EXPECT_TRUE(Near(At(100, 40), kWhite));   // below the list nothing shows
    EXPECT_TRUE(Near(At(100, 160), kWhite));  // nor above it

    // Scrolled to the end: the last row sits at the bottom of the view.
    auto* list = dynamic_cast<engine::ListView*>(root->GetChildByName("list"));
    // Three rows of 60 and two margins of 10 make 200, twice the view's height, so the end is 100
    // further on. The blue row then takes 50 to 110 and the green one 120 to 180, cut at 150.
    list->SetScrollOffset(list->GetMaxScrollOffset());
    Draw(*root);
    EXPECT_TRUE(Near(At(100, 60), kBlue));
    EXPECT_TRUE(Near(At(100, 140), kGreen));
}

TEST_F(SceneRendererTest, HalfFadedNodeFadesAsOnePicture) {
    auto root = Scene(R"({"kind": "panel", "size": [200, 200], "color": "#000000", "children": [
        {"kind": "panel", "size": [100, 100], "color": "#FFFFFF", "opacity": 128},
        {"kind": "panel", "position": [100, 0], "size": [100, 100], "opacity": 128, "children": [
            {"kind": "panel", "size": [100, 100], "color": "#FFFFFF"},
            {"kind": "panel", "size": [100, 100], "color": "#FF0000"}]},
        {"kind": "panel", "position": [0, 100], "size": [100, 100], "color": "#FFFFFF", "opacity": 0}]})");
    Draw(*root);
    // 128 of 255 is about half, so white over black gives 0x80 in each colour channel.
    EXPECT_TRUE(Near(At(50, 50), 0xFF808080));
    // The red child covers the white one; the group fades, so no white shows through.
    EXPECT_TRUE(Near(At(150, 50), 0xFF800000));
    // At opacity 0 the white panel leaves the root's black untouched.
    EXPECT_TRUE(Near(At(50, 150), kBlack));
}

TEST_F(SceneRendererTest, ScaleRotationAnchorAndVisibility) {
    auto root = Scene(R"({"kind": "panel", "size": [200, 200], "color": "#FFFFFF", "children": [
        {"kind": "panel", "name": "bar", "position": [100, 100], "anchor": [0.5, 0.5],
         "size": [20, 100], "color": "#FF0000", "rotation": 90},
        {"kind": "panel", "position": [20, 20], "anchor": [0.5, 0.5], "size": [10, 10],
         "color": "#0000FF", "scale": 3},
        {"kind": "panel", "position": [150, 150], "size": [40, 40], "color": "#00FF00",
         "visible": false}]})");
    Draw(*root);
    // Upright, the bar would cover x 90 to 110 and y 50 to 150; turned, it covers x 50 to 150 and
    // y 90 to 110. Each of the two points would have the other's colour without the rotation.
    EXPECT_TRUE(Near(At(140, 100), kRed));  // turned a quarter: the bar lies across
    EXPECT_TRUE(Near(At(100, 140), kWhite));
    // Ten units around x = 20 become thirty, from 5 to 35, so 33 is inside and 37 outside.
    EXPECT_TRUE(Near(At(33, 20), kBlue));  // three times its size around its centre
    EXPECT_TRUE(Near(At(37, 20), kWhite));
    EXPECT_TRUE(Near(At(170, 170), kWhite));
}

TEST_F(SceneRendererTest, TextFieldPlaceholderAndMask) {
    auto root = Scene(R"({"kind": "panel", "size": [200, 200], "color": "#FFFFFF", "children": [
        {"kind": "textfield", "name": "f", "size": [200, 60], "fontSize": 40, "color": "#000000",
         "placeholder": "아이디", "placeholderColor": "#FF0000"}]})");
    // Counts matching pixels over the field's 200 x 60 area, a true match adding one. It reads the
    // current frame, so its result belongs to the latest Draw.
    auto count = [this](auto match) {
        int n = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x) n += match(At(x, y));
        return n;
    };
    // The limit on green keeps out the white background and the palest edges of the letters, which
    // are also high in red.
    auto reddish = [](uint32_t p) { return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 120; };
    // Red must be low as well, so the red placeholder is not counted as dark.
    auto dark = [](uint32_t p) { return ((p >> 16) & 0xFF) < 100 && (p & 0xFF) < 100; };
    Draw(*root);
    EXPECT_GT(count(reddish), 50);
    EXPECT_EQ(count(dark), 0);

    auto* field = dynamic_cast<engine::TextField*>(root->GetChildByName("f"));
    field->SetString("abc");
    Draw(*root);
    EXPECT_EQ(count(reddish), 0);
    EXPECT_GT(count(dark), 50);
    // One row through the middle of the field, copied because the next Draw replaces the frame.
    std::vector<uint32_t> plain;
    for (int x = 0; x < 200; ++x) plain.push_back(At(x, 30));

    // Masked, two different texts of one length look the same.
    field->SetPasswordEnabled(true);
    Draw(*root);
    std::vector<uint32_t> masked_abc;
    for (int x = 0; x < 200; ++x) masked_abc.push_back(At(x, 30));
    field->SetString("xyz");
    Draw(*root);
    std::vector<uint32_t> masked_xyz;
    for (int x = 0; x < 200; ++x) masked_xyz.push_back(At(x, 30));
    // These compare exactly, with no slack. The second check shows that masking changed the row at
    // all, as two equal rows alone would not.
    EXPECT_EQ(masked_abc, masked_xyz);
    EXPECT_NE(masked_abc, plain);
}

// A node that puts the drawing context in error costs that node alone: the nodes after it
// in the frame (a sibling, a button inside a later panel) and the next frame still draw.
// Invalid bytes in a text draw as the replacement character.
TEST_F(SceneRendererTest, ADrawingErrorStaysWithItsNode) {
    // The text to be spoilt is the first child, so the blue panel, its red button and the green
    // panel are all drawn after it. The button's position is relative to its panel, which puts it
    // at x 50 to 100, y 100 to 150.
    const char* layout = R"({"kind": "panel", "size": [200, 200], "color": "#FFFFFF", "children": [
        {"kind": "text", "name": "money", "size": [200, 60], "fontSize": 30, "color": "#000000",
         "text": "12,500,000"},
        {"kind": "panel", "position": [0, 100], "size": [100, 100], "color": "#0000FF",
         "children": [{"kind": "button", "position": [50, 0], "size": [50, 50], "normal": "#FF0000"}]},
        {"kind": "panel", "position": [100, 100], "size": [100, 100], "color": "#00FF00"}]})";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(engine::Node&)> spoil;
    } cases[] = {
        {"a money field with an invalid byte",
         [](engine::Node& n) {
             // The literal is split because a hex escape takes in every hex digit that follows:
             // unsplit, the 50000 would become part of the escape.
             dynamic_cast<engine::Text&>(n).SetString(
                 "12\xFF"
                 "50000");
         }},
        {"a truncated sequence at the end",
         [](engine::Node& n) { dynamic_cast<engine::Text&>(n).SetString("12,500\xEC\x9B"); }},
        {"a rotation that is no number", [nan](engine::Node& n) { n.SetRotation(nan); }},
        {"a scale that is no number", [nan](engine::Node& n) { n.SetScale(nan); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree for each case, so one spoilt property does not carry over into the next.
        auto root = Scene(layout);
        c.spoil(*root->GetChildByName("money"));
        // The second pass draws the same spoilt tree with the same renderer, which would show an
        // error left over from the first.
        for (int frame = 0; frame < 2; ++frame) {
            Draw(*root);
            EXPECT_TRUE(Near(At(25, 150), kBlue)) << "frame " << frame;
            EXPECT_TRUE(Near(At(75, 125), kRed)) << "frame " << frame;
            EXPECT_TRUE(Near(At(150, 150), kGreen)) << "frame " << frame;
        }
    }

    // The invalid byte shows as U+FFFD would, pixel for pixel.
    auto frameOf = [this, layout](const char* money) {
        auto root = Scene(layout);
        dynamic_cast<engine::Text*>(root->GetChildByName("money"))->SetString(money);
        Draw(*root);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) pixels.push_back(At(x, y));
        return pixels;
    };
    // EF BF BD is U+FFFD in UTF-8.
    const auto replaced = frameOf(
        "12\xEF\xBF\xBD"
        "50000");
    EXPECT_EQ(frameOf("12\xFF"
                      "50000"),
              replaced);
    // Leaving the byte out must give another picture; otherwise the equality above would also hold
    // if invalid bytes were just dropped.
    EXPECT_NE(frameOf("12"
                      "50000"),
              replaced);
}

// Every text, field and title of the tree, emptied.
void EraseTexts(engine::Node& node) {
    if (auto* t = dynamic_cast<engine::Text*>(&node)) t->SetString("");
    // An empty field shows its placeholder, so both have to go for no text to be left.
    if (auto* f = dynamic_cast<engine::TextField*>(&node)) {
        f->SetString("");
        f->SetPlaceHolder("");
    }
    if (auto* b = dynamic_cast<engine::Button*>(&node)) b->SetTitleText("");
    for (const auto& child : node.GetChildren()) EraseTexts(*child);
}

TEST_F(SceneRendererTest, EveryPanelOfTheShippedLayoutDrawsWithText) {
    // Replaces the fixture's temporary folder with the shipped assets for this test.
    m_engine.GetAssetPaths().SetSearchPaths({std::filesystem::path(TOLVEX_SOURCE_DIR) / "assets"});
    struct Case {
        const char* panel;
        bool hasText;
    };
    // The no-touch overlay is transparent by design and the spinner has no text.
    for (const Case c : {Case{"panel_login", true},
                         {"panel_notice", true},
                         {"panel_ads", true},
                         {"panel_tolvex", true},
                         {"panel_popup_transfer_num", true},
                         {"panel_popup_msg", true},
                         {"panel_popup_exit", true},
                         {"panel_circle_progress", false}}) {
        // Loaded again for each panel, because the loop hides nodes and erases texts in the tree
        // it draws.
        auto loaded = LayoutLoader::Load("MainScene.json");
        ASSERT_TRUE(loaded.root) << loaded.error;
        LayoutPreview preview(*loaded.root);
        // Only the panel itself on an otherwise empty design area.
        for (const auto& child : loaded.root->GetChildren()) child->SetVisible(false);
        ASSERT_TRUE(preview.Show(c.panel));
        preview.FillSample(3);

        Frame shown(270, 480);
        m_renderer.Draw(*loaded.root, engine::ShowAll::Fit(loaded.designSize, 270, 480), shown);
        // Every fourth pixel each way, 68 x 120 samples, is enough to tell a drawn panel from a
        // few flat colours.
        std::set<uint32_t> colours;
        for (int y = 0; y < 480; y += 4)
            for (int x = 0; x < 270; x += 4) colours.insert(shown.Pixel(x, y));
        EXPECT_GT(colours.size(), 8u) << c.panel << " looks blank";

        // Texts are the only thing changed between the two draws, so every pixel that differs
        // comes from a text.
        EraseTexts(*loaded.root);
        Frame blank(270, 480);
        m_renderer.Draw(*loaded.root, engine::ShowAll::Fit(loaded.designSize, 270, 480), blank);
        int differ = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 270; ++x) differ += shown.Pixel(x, y) != blank.Pixel(x, y);
        // Without text the two frames must match exactly, which also requires that drawing an
        // unchanged panel twice gives the same pixels.
        if (c.hasText)
            EXPECT_GT(differ, 50) << c.panel << " shows no text";
        else
            EXPECT_EQ(differ, 0) << c.panel;
    }
}

}  // namespace
