// expect-screenshot on the shipped layout in the headless loop: the turning spinner keeps
// the screen from settling unless it is masked or hidden; a baseline written by
// --update-baselines lies beside the script and matches the same screen again; a masked
// node's box is its place on the screen through the show-all mapping.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/desktop/script/ScreenBaseline.h"
#include "platform/desktop/script/ScriptLoader.h"
#include "platform/engine/actions/RepeatForever.h"
#include "platform/engine/actions/RotateBy.h"
#include "platform/engine/loop/View.h"
#include "platform/image/Image.h"
#include "tests/desktop/LayoutStage.h"
#include "tests/engine/TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string err;
};

// The busy spinner over the login panel, turning for ever as the screen turns it; its
// panel shown or hidden.
void TurnSpinner(LayoutStage& stage, bool shown) {
    engine::Node* spinner = stage.Root().FindNodeByName("img_circle_progress");
    stage.Root().FindNodeByName("panel_circle_progress")->SetVisible(shown);
    spinner->SetVisible(true);
    spinner->RunAction(
        std::make_unique<engine::RepeatForever>(std::make_unique<engine::RotateBy>(0.8f, 360.0f)));
}

class ScreenBaselineTest : public testing::Test {
protected:
    // The script, from a file of the test's folder, in a fresh application (a script's
    // end ends it).
    Outcome Run(const std::string& text, bool update, bool spinnerShown = true) {
        LayoutStage stage;
        TurnSpinner(stage, spinnerShown);
        const fs::path file = m_dir.Path() / "flow.tvs";
        std::ofstream(file) << "timeout 0.5\n" << text;
        desktop::Script script;
        std::string error;
        EXPECT_TRUE(desktop::LoadScript(file.string(), script, error)) << error;
        desktop::DesktopOptions options = LayoutStage::Headless();
        options.updateBaselines = update;
        testing::internal::CaptureStderr();
        const int status = stage.RunScript(std::move(script), options);
        return {status, testing::internal::GetCapturedStderr()};
    }

    fs::path Baseline() const { return m_dir.Path() / "baselines" / "540x960" / "login.png"; }

    TempFolder m_dir;
};

TEST_F(ScreenBaselineTest, ATurningSpinnerHoldsTheComparisonBackUnlessMasked) {
    const Outcome moving = Run("expect-screenshot login\n", true);
    EXPECT_EQ(moving.status, 1);
    EXPECT_NE(moving.err.find("line 2: expect-screenshot login: found: the screen did not "
                              "settle: img_circle_progress is still moving"),
              std::string::npos)
        << moving.err;
    EXPECT_FALSE(fs::exists(Baseline()));

    const Outcome masked = Run("mask img_circle_progress\nexpect-screenshot login\n", true);
    EXPECT_EQ(masked.status, 0) << masked.err;
    ASSERT_TRUE(fs::is_regular_file(Baseline()));
    // The same screen matches it, the spinner at whatever angle it has reached.
    const Outcome compared = Run("mask img_circle_progress\nexpect-screenshot login\n", false);
    EXPECT_EQ(compared.status, 0) << compared.err;
    // Unmasked again, the spinner keeps it from settling.
    const Outcome unmasked = Run(
        "mask img_circle_progress\nunmask img_circle_progress\nexpect-screenshot login\n", false);
    EXPECT_EQ(unmasked.status, 1);
    EXPECT_NE(unmasked.err.find("img_circle_progress is still moving"), std::string::npos)
        << unmasked.err;
    EXPECT_EQ(Run("unmask img_circle_progress\n", false).status, 2);
}

TEST_F(ScreenBaselineTest, AHiddenSpinnerDoesNotHoldItBack) {
    const Outcome run = Run("expect-screenshot login\n", true, false);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(Baseline()));
}

// What no waiting can mend fails at once, not at the time-out: a baseline of another size,
// a FIFO in a baseline's place, a corrupt one.
TEST_F(ScreenBaselineTest, ABaselineThatCannotMatchFailsAtOnceSayingWhy) {
    fs::create_directories(Baseline().parent_path());
    const struct {
        void (*make)(const fs::path& file);
        std::string found;
    } cases[] = {
        {[](const fs::path& file) {
             image::Image small(54, 96);
             std::string error;
             ASSERT_TRUE(small.WritePng(file, error)) << error;
         },
         "found: the picture is 540x960, the expected one 54x96"},
        {[](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "baseline " + Baseline().string() + ": not a regular file (a FIFO)"},
        {[](const fs::path& file) { std::ofstream(file) << "\x89PNG\r\n\x1a\n cut short"; },
         "baseline " + Baseline().string() + ": corrupt PNG (no picture header)"},
    };
    for (const auto& c : cases) {
        fs::remove(Baseline());
        c.make(Baseline());
        const auto start = std::chrono::steady_clock::now();
        const Outcome run = Run("timeout 600\nexpect-screenshot login\n", false, false);
        // A generous bound: waiting out the time-out would take ten minutes.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("line 3: expect-screenshot login: " + c.found), std::string::npos)
            << run.err;
    }
}

TEST(PixelBoxTest, MapsTheDesignBoxThroughShowAll) {
    // A wider frame than the design's 9:16: half scale, centred with 30 pixels each side.
    engine::View view("test", {600, 960});
    view.SetDesignResolutionSize({1080, 1920}, engine::ResolutionPolicy::kShowAll);
    engine::Node node;
    node.SetPosition({101, 1800});
    node.SetContentSize({200, 51});
    const baseline::MaskBox box = desktop::PixelBox(node, view.GetShowAll());
    // x from 30 + 50.5 to 30 + 150.5, y from (1920 - 1851) / 2 to (1920 - 1800) / 2.
    EXPECT_EQ(box.x, 80);
    EXPECT_EQ(box.y, 34);
    EXPECT_EQ(box.width, 101);
    EXPECT_EQ(box.height, 26);
}

}  // namespace
