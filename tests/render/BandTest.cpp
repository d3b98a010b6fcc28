// Drawing a frame in bands on several threads: every band's job runs once a frame, whatever
// the helpers, and a frame drawn in bands is the frame drawn going down the tree with cairo,
// pixel for pixel, with every kind of step (colours, pictures copied and blended, kept texts,
// texts drawn glyph by glyph, a scroll bar, a focused field's caret).
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/layout/LayoutLoader.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/TextField.h"
#include "platform/image/Image.h"
#include "platform/render/BandWorkers.h"
#include "platform/render/SceneRenderer.h"
#include "tools/tolvex-layout/LayoutPreview.h"

namespace {

TEST(BandWorkersTest, EveryJobRunsOnceARoundWhateverTheHelpers) {
    for (size_t helpers : {0u, 1u, 3u, 7u}) {
        render::BandWorkers workers(helpers);
        std::set<std::thread::id> threads;
        std::mutex seen;
        for (size_t count : {1u, 2u, 5u, 16u}) {
            std::vector<std::atomic<int>> runs(count);
            for (int round = 0; round < 200; ++round) {
                workers.Run(count, [&](size_t i) {
                    runs[i].fetch_add(1);
                    std::lock_guard lock(seen);
                    threads.insert(std::this_thread::get_id());
                });
                for (size_t i = 0; i < count; ++i)
                    ASSERT_EQ(runs[i].load(), round + 1)
                        << helpers << " helpers, " << count << " jobs, job " << i;
            }
        }
        EXPECT_LE(threads.size(), helpers + 1);
        if (helpers == 0) {
            EXPECT_EQ(threads.size(), 1u);
        }
    }
}

TEST(BandWorkersTest, AHelperLeavesSignalsToTheOtherThreads) {
    render::BandWorkers workers(2);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> blocked{0}, helped{0};
    // Enough rounds of slow jobs that a helper surely takes some.
    for (int round = 0; round < 50 && helped == 0; ++round) {
        workers.Run(3, [&](size_t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (std::this_thread::get_id() == caller) return;
            sigset_t mask;
            pthread_sigmask(SIG_SETMASK, nullptr, &mask);
            ++helped;
            if (sigismember(&mask, SIGTERM) && sigismember(&mask, SIGINT)) ++blocked;
        });
    }
    ASSERT_GT(helped.load(), 0);
    EXPECT_EQ(blocked.load(), helped.load());
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Woken for a frame, the helpers draw it; woken for one that does not come, they sleep again
// rather than wait awake for it.
TEST(BandWorkersTest, HelpersWokenForAFrameDrawItOrSleepAgain) {
    render::BandWorkers workers(3);
    std::atomic<int> runs{0};
    workers.Prepare();
    workers.Run(8, [&](size_t) { ++runs; });
    EXPECT_EQ(runs.load(), 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double before = ProcessCpuSeconds();
    workers.Prepare();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Awake for a moment each, not for the whole wait (which would be 0.6 s of processor).
    EXPECT_LT(ProcessCpuSeconds() - before, 0.1);
    workers.Run(8, [&](size_t) { ++runs; });
    EXPECT_EQ(runs.load(), 16);
}

using Frame = image::Image;

// The shipped layout's service screen with 20 rows in each list, at a size.
class BandTest : public ::testing::Test {
protected:
    BandTest() {
        m_engine.GetAssetPaths().SetSearchPaths({TOLVEX_SOURCE_DIR "/assets"});
        auto loaded = engine::LayoutLoader::Load("MainScene.json");
        EXPECT_TRUE(loaded.root) << loaded.error;
        m_design = loaded.designSize;
        // A clip just past the design area's far edges, between pixels: it cuts nothing the
        // frame shows, but a frame with such a clip is drawn going down the tree.
        m_root = engine::Node::Create<engine::Node>();
        m_root->SetContentSize({m_design.width + 0.3f, m_design.height + 0.3f});
        m_root->SetClippingEnabled(true);
        m_screen = m_root->AddChild(std::move(loaded.root));
        LayoutPreview preview(*m_screen);
        preview.Show("panel_tolvex");
        preview.FillSample(20);
    }

    // The frame drawn twice (texts glyph by glyph, then from their kept coverage), in bands
    // and down the tree; each pair the same, pixel for pixel.
    void ExpectTheSameFrames(const std::string& what) {
        for (auto [width, height] : {std::pair{1080, 1920}, {2160, 3840}, {1081, 1921}}) {
            SCOPED_TRACE(what + " at " + std::to_string(width) + "x" + std::to_string(height));
            const engine::ShowAll showAll = engine::ShowAll::Fit(m_design, width, height);
            render::SceneRenderer banded(m_engine.GetTextureCache(), 3);
            render::SceneRenderer tree(m_engine.GetTextureCache(), 3);
            for (int draw = 0; draw < 2; ++draw) {
                Frame inBands(width, height), downTheTree(width, height);
                banded.Draw(*m_screen, showAll, inBands);
                tree.Draw(*m_root, showAll, downTheTree);
                EXPECT_EQ(tree.GetLastBands(), 0u);
                if (width == 1081)
                    EXPECT_EQ(banded.GetLastBands(), 0u) << "its clips cut pixels";
                else
                    EXPECT_GT(banded.GetLastBands(), 1u);
                EXPECT_TRUE(image::SamePixels(inBands, downTheTree)) << "draw " << draw;
            }
        }
    }

    engine::UiEngine m_engine{engine::AudioEngine::Output::kSilent};
    engine::Size m_design;
    std::unique_ptr<engine::Node> m_root;
    engine::Node* m_screen = nullptr;
};

TEST_F(BandTest, AFrameDrawnInBandsIsTheFrameDrawnDownTheTree) {
    // A dim tab without a dim look of its own: its picture blended half faded.
    auto* tab = dynamic_cast<engine::Button*>(m_screen->FindNodeByName("bt_tab_complete"));
    ASSERT_NE(tab, nullptr);
    tab->SetBright(false);
    ExpectTheSameFrames("the service screen");
    // A focused field with its caret.
    LayoutPreview(*m_screen).Show("panel_login");
    auto* field = dynamic_cast<engine::TextField*>(m_screen->FindNodeByName("txt_input_user_id"));
    ASSERT_NE(field, nullptr);
    field->SetString("operator");
    field->SetFocused(true);
    ASSERT_TRUE(field->IsCaretShown());
    ExpectTheSameFrames("the login screen");
}

}  // namespace
