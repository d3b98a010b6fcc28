// Redrawing only what changed: after every kind of change the frame redrawn in part is the
// frame drawn whole, pixel for pixel, and a small change redraws a small part. Texts keep
// their shape at every frame size: a request row's date stays one line and clear of the time.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/actions/RotateBy.h"
#include "platform/engine/layout/LayoutLoader.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/ImageView.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/Text.h"
#include "platform/engine/scene/TextField.h"
#include "platform/image/Image.h"
#include "platform/render/SceneRenderer.h"
#include "tools/tolvex-layout/LayoutPreview.h"

namespace {

using Frame = image::Image;
using render::PixelRect;

// The shipped layout's service screen with 20 rows in each list.
class RedrawTest : public ::testing::Test {
protected:
    RedrawTest() {
        m_engine.GetAssetPaths().SetSearchPaths({TOLVEX_SOURCE_DIR "/assets"});
        auto loaded = engine::LayoutLoader::Load("MainScene.json");
        EXPECT_TRUE(loaded.root) << loaded.error;
        m_root = std::move(loaded.root);
        m_design = loaded.designSize;
        LayoutPreview preview(*m_root);
        preview.Show("panel_tolvex");
        preview.FillSample(20);
    }

    engine::Node& Find(const std::string& name) {
        engine::Node* node = m_root->FindNodeByName(name);
        EXPECT_NE(node, nullptr) << name;
        return *node;
    }
    // The pixels that differ between the two frames.
    static int Differing(const Frame& a, const Frame& b) {
        int differ = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) differ += a.Pixel(x, y) != b.Pixel(x, y);
        return differ;
    }
    static int64_t Area(const std::vector<PixelRect>& rects) {
        int64_t area = 0;
        for (const PixelRect& r : rects) area += r.Area();
        return area;
    }

    engine::UiEngine m_engine{engine::AudioEngine::Output::kSilent};
    render::SceneRenderer m_renderer{m_engine.GetTextureCache()};
    std::unique_ptr<engine::Node> m_root;
    engine::ShowAll Fit(const Frame& frame) const {
        return engine::ShowAll::Fit(m_design, frame.Width(), frame.Height());
    }

    engine::Size m_design;
};

TEST_F(RedrawTest, ARedrawnFrameIsTheWholeFrameAfterEveryKindOfChange) {
    Frame kept(540, 960);
    EXPECT_EQ(Area(m_renderer.Redraw(*m_root, Fit(kept), kept)), 540 * 960) << "first: whole";
    EXPECT_TRUE(m_renderer.Redraw(*m_root, Fit(kept), kept).empty()) << "nothing changed";
    struct Case {
        const char* what;
        std::function<void()> change;
        double mostOfFrame;  // the share of the frame it may redraw
    };
    auto list = [&] { return dynamic_cast<engine::ListView*>(&Find("list_request")); };
    const Case cases[] = {
        {"text", [&] { static_cast<engine::Text&>(Find("txt_refresh_time")).SetString("3"); },
         0.01},
        {"position",
         [&] {
             Find("bt_exit").SetPosition({300, 1700});
         },
         0.05},
        {"size",
         [&] {
             Find("txt_money").SetContentSize({500, 80});
         },
         0.05},
        {"colour",
         [&] {
             static_cast<engine::Text&>(Find("txt_money")).SetTextColor({200, 0, 0, 255});
         },
         0.05},
        {"opacity", [&] { Find("bt_transfer_num").SetOpacity(100); }, 0.05},
        {"visibility", [&] { Find("img_service_state").SetVisible(false); }, 0.05},
        {"texture",
         [&] {
             static_cast<engine::ImageView&>(Find("img_service_state"))
                 .LoadTexture("MainScene/tolvex_service_state_01.png");
             Find("img_service_state").SetVisible(true);
         },
         0.05},
        {"dim", [&] { static_cast<engine::Widget&>(Find("bt_service_stop")).SetBright(false); },
         0.05},
        {"turn", [&] { Find("bt_exit").SetRotation(30); }, 0.05},
        {"scroll", [&] { list()->SetScrollOffset(150); }, 0.6},
        {"a row removed", [&] { list()->GetItems()[3]->RemoveFromParent(); }, 0.6},
        {"a row added", [&] { list()->PushBackCustomItem(list()->GetItems()[0]->Clone()); }, 0.6},
        {"a field focused",
         [&] {
             LayoutPreview(*m_root).Show("panel_login");
             static_cast<engine::TextField&>(Find("txt_input_user_id")).SetFocused(true);
         },
         1.0},
        {"typed",
         [&] { static_cast<engine::TextField&>(Find("txt_input_user_id")).InsertText("d"); }, 0.05},
    };
    for (const Case& c : cases) {
        c.change();
        const std::vector<PixelRect> rects = m_renderer.Redraw(*m_root, Fit(kept), kept);
        EXPECT_FALSE(rects.empty()) << c.what;
        EXPECT_LE(Area(rects), c.mostOfFrame * 540 * 960) << c.what;
        Frame whole(540, 960);
        m_renderer.Draw(*m_root, Fit(whole), whole);
        EXPECT_EQ(Differing(kept, whole), 0) << c.what;
    }
}

TEST_F(RedrawTest, AnotherFrameOrSizeOrAnInvalidatedFrameIsRedrawnWhole) {
    Frame small(270, 480), large(540, 960);
    m_renderer.Redraw(*m_root, Fit(small), small);
    EXPECT_EQ(Area(m_renderer.Redraw(*m_root, Fit(large), large)), 540 * 960);
    m_renderer.Invalidate();
    EXPECT_EQ(Area(m_renderer.Redraw(*m_root, Fit(large), large)), 540 * 960);
    // A rectangle asked for besides the changes is redrawn too.
    const std::vector<PixelRect> also{{10, 10, 20, 20}};
    EXPECT_EQ(m_renderer.Redraw(*m_root, Fit(large), large, also), also);
    EXPECT_TRUE(m_renderer.GetChanged().empty());
}

// A frame drawn again is the same frame, though the second time its texts come from the
// coverage kept from the first and what later opaque pictures hide is left out: at sizes whose
// scale puts clips and edges inside pixels, with and without a half-transparent popup over it.
TEST_F(RedrawTest, AFrameDrawnAgainIsTheSamePixelForPixel) {
    for (const char* popup : {"", "panel_popup_transfer_num"}) {
        if (*popup) LayoutPreview(*m_root).Show(popup);
        for (auto [width, height] :
             {std::pair{1000, 500}, {1440, 2560}, {1081, 1921}, {333, 777}, {1080, 1920}}) {
            Frame first(width, height), again(width, height);
            m_renderer.Draw(*m_root, Fit(first), first);
            m_renderer.Draw(*m_root, Fit(again), again);
            EXPECT_TRUE(image::SamePixels(first, again)) << width << "x" << height << " " << popup;
        }
    }
}

// The caret blinks on the engine's clock and redraws the field alone; switched off, it
// stays on.
TEST_F(RedrawTest, TheCaretBlinksOnTheEnginesClockAndRedrawsItsFieldAlone) {
    for (const bool blinks : {true, false}) {
        engine::TextField::SetCaretBlinks(blinks);
        engine::UiEngine& engine = m_engine;
        auto field = engine::Node::Create<engine::TextField>();
        field->SetContentSize({400, 80});
        field->SetPosition({100, 100});
        auto scene = std::make_unique<engine::Scene>();
        engine::TextField* shown = scene->AddChild(std::move(field));
        engine::Scene* running = scene.get();
        engine.RunWithScene(std::move(scene));
        engine.Step(0);
        shown->SetFocused(true);
        EXPECT_TRUE(shown->IsCaretShown());
        Frame frame(540, 960);
        m_renderer.Redraw(*running, Fit(frame), frame);
        engine.Step(engine::TextField::kCaretBlinkSeconds + 0.01f);
        EXPECT_EQ(shown->IsCaretShown(), !blinks);
        const std::vector<PixelRect> rects = m_renderer.Redraw(*running, Fit(frame), frame);
        if (blinks) {
            ASSERT_EQ(rects.size(), 1u);
            EXPECT_LE(rects[0].Area(), 220 * 50) << "the field's box at half size, and a margin";
        } else {
            EXPECT_TRUE(rects.empty());
        }
        engine.Step(engine::TextField::kCaretBlinkSeconds);
        EXPECT_TRUE(shown->IsCaretShown());
        shown->SetFocused(false);
        EXPECT_FALSE(shown->IsCaretShown());
    }
    engine::TextField::SetCaretBlinks(true);
}

// A request row's date and time drawn alone in frames of the sizes where the date used to
// wrap or touch the time: the date's ink is one line high and ends before the time's starts.
TEST_F(RedrawTest, ARowsDateStaysOneLineAndClearOfTheTimeAtEverySize) {
    engine::Node& row = Find("img_list_request_template");
    row.SetVisible(true);
    auto& date = static_cast<engine::Text&>(*row.GetChildByName("txt_request_ymd"));
    auto& time = static_cast<engine::Text&>(*row.GetChildByName("txt_request_hms"));
    date.SetString("2026-12-31");
    time.SetString("23:59:59");
    struct Size {
        int width, height;
    };
    for (const Size s : {Size{1000, 500},
                         {1500, 495},
                         {1500, 498},
                         {1500, 500},
                         {1500, 502},
                         {1500, 505},
                         {540, 960},
                         {1080, 1920},
                         {2160, 3840}}) {
        // The ink of one text: where the frame with it differs from the frame without it.
        auto inkOf = [&](engine::Text& text) {
            const std::string kept = text.GetString();
            Frame with(s.width, s.height), without(s.width, s.height);
            m_renderer.Draw(*m_root, Fit(with), with);
            text.SetString("");
            m_renderer.Draw(*m_root, Fit(without), without);
            text.SetString(kept);
            PixelRect ink;
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    if (with.Pixel(x, y) != without.Pixel(x, y)) ink = ink.Union({x, y, 1, 1});
            return ink;
        };
        const PixelRect dateInk = inkOf(date), timeInk = inkOf(time);
        const double scale = engine::ShowAll::Fit(m_design, s.width, s.height).scale;
        ASSERT_FALSE(dateInk.IsEmpty()) << s.width << "x" << s.height;
        EXPECT_LE(dateInk.height, date.GetFontSize() * 1.4 * scale + 2)
            << s.width << "x" << s.height << ": the date takes more than one line";
        EXPECT_LT(dateInk.Right(), timeInk.x) << s.width << "x" << s.height;
    }
}

}  // namespace
