/*
 * Checks what the engine promises to code around its frame loop: posting from other threads,
 * stopping and starting, waking the host, showing a scene and calling the application's hooks.
 * Callables given to Post wait until Step runs them on the thread that steps, which is why they
 * may write to plain vectors and counters. The tests of the view and of the single instance use
 * plain TEST; the latter must, since the fixture already holds an engine and a second one is
 * refused.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/engine/loop/Application.h"
#include "platform/engine/scene/Layer.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

using UiEngineTest = EngineFixture;

TEST_F(UiEngineTest, PostFromEightThreadsKeepsEachThreadsOrderAndRunsEachOnce) {
    constexpr int kThreads = 8, kPerThread = 500;
    std::vector<std::vector<int>> seen(kThreads);  // UI thread only
    // Holds all threads back until the last one exists, so that their posts really overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // The index is captured by value because this loop goes on changing it while the threads run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i)
                m_engine.Post([&seen, t, i] { seen[t].push_back(i); });
        });
    go = true;
    // Frames run while the threads still post.
    while (true) {
        m_engine.Step(1.0f / 60);
        size_t total = 0;
        for (const auto& s : seen) total += s.size();
        // The sum is taken after Step on the same thread, so no callable is writing to the vectors
        // meanwhile. The loop ends once all 8 * 500 = 4000 have run.
        if (total == size_t(kThreads) * kPerThread) break;
    }
    for (auto& thread : threads) thread.join();
    // Extra frames give a callable that would run twice the chance to show up as a size above 500.
    Frames(3);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t(kPerThread));
        // Order is promised within one thread only; how the threads mix is left open.
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST_F(UiEngineTest, PostedCallablesRunInALaterFrameAndRepostsWaitForTheNext) {
    std::vector<int> log;
    m_engine.Post([&] {
        log.push_back(1);
        // A frame runs only what was waiting when it began. This repost therefore lands after 2,
        // in the next frame, and a callable that keeps posting itself cannot hold a frame up.
        m_engine.Post([&] { log.push_back(3); });
    });
    m_engine.Post([&] { log.push_back(2); });
    EXPECT_TRUE(log.empty()) << "never run inside Post";
    m_engine.Step(0.016f);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    m_engine.Step(0.016f);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

TEST_F(UiEngineTest, PostedCallablesWaitWhileTheLoopIsStopped) {
    Node* node = m_pScene->AddChild(std::make_unique<Node>());
    int ticks = 0;
    node->Schedule(
        "tick", [&](float) { ++ticks; }, 0.0f);
    m_engine.StopLoop();
    int ran = 0;
    std::thread worker([&] { m_engine.Post([&] { ++ran; }); });
    // Joining first makes sure the callable is already queued, so a count of zero means it was
    // held back and not merely late.
    worker.join();
    Frames(10);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(ticks, 0);
    m_engine.StartLoop();
    // The held callable runs in the first live frame, while the schedule ticks just once: the ten
    // stopped frames are not made up.
    m_engine.Step(0.016f);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ticks, 1);
}

TEST_F(UiEngineTest, ThrowingCallableKeepsTheRestForTheNextFrame) {
    std::vector<int> log;
    m_engine.Post([&] { log.push_back(1); });
    m_engine.Post([] { throw std::runtime_error("boom"); });
    m_engine.Post([&] { log.push_back(2); });
    // The exception leaves Step, but the callable that threw is already off the queue. Otherwise
    // the next Step would throw again and never get to 2.
    EXPECT_THROW(m_engine.Step(0.016f), std::runtime_error);
    EXPECT_EQ(log, (std::vector<int>{1}));
    m_engine.Step(0.016f);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST_F(UiEngineTest, PostEndAndStopWakeTheHostsLoopFromAnyThread) {
    // Atomic because the hook can be called on the worker thread.
    std::atomic<int> wakes{0};
    m_engine.SetWakeHook([&] { ++wakes; });
    std::thread worker([&] {
        m_engine.Post([] {});
        m_engine.RequestEnd();
    });
    worker.join();
    EXPECT_EQ(wakes.load(), 2);
    EXPECT_TRUE(m_engine.IsEndRequested());
    m_engine.StopLoop();
    m_engine.StartLoop();
    // Post, RequestEnd, StopLoop and StartLoop wake the host once each, which makes four.
    EXPECT_EQ(wakes.load(), 4);
    // The hook refers to a local of this test and the engine outlives the test body, so it is
    // taken off here. Posting without a hook must still work.
    m_engine.SetWakeHook({});
    m_engine.Post([] {});
    EXPECT_EQ(wakes.load(), 4);
}

TEST(UiEngineView, ShowAllScalesUniformlyWithBordersAndMapsPointsBothWays) {
    struct Case {
        Size frame;
        float scale;
        Rect viewport;
    };
    // The scale is the smaller of the two side ratios and the rest is split evenly. For 1080 by
    // 2400 that is min(1, 1.25) = 1, leaving 480 rows, 240 per band; for 1600 by 1920 it leaves
    // 520 columns, 260 per side.
    const Case cases[] = {
        {{540, 960}, 0.5f, {{0, 0}, {540, 960}}},        // same aspect: no border
        {{1080, 2400}, 1.0f, {{0, 240}, {1080, 1920}}},  // taller phone: bands top and bottom
        {{1600, 1920}, 1.0f, {{260, 0}, {1080, 1920}}},  // wider: bands left and right
    };
    for (const auto& c : cases) {
        View view("TOLVEX", c.frame);
        view.SetDesignResolutionSize({1080, 1920}, ResolutionPolicy::kShowAll);
        EXPECT_FLOAT_EQ(view.GetScale(), c.scale);
        EXPECT_EQ(view.GetViewport(), c.viewport);
        // The frame's top-left corner of the design area is the design's top-left.
        const Vec2 topLeft = view.FrameToDesign(c.viewport.origin);
        EXPECT_NEAR(topLeft.x, 0, 1e-3);
        EXPECT_NEAR(topLeft.y, 1920, 1e-3);
        const Vec2 back = view.DesignToFrame(view.FrameToDesign({300, 500}));
        EXPECT_NEAR(back.x, 300, 1e-3);
        EXPECT_NEAR(back.y, 500, 1e-3);
    }
}

TEST(UiEngineSingle, OneEngineAtATimeReachableFromAnywhere) {
    EXPECT_EQ(UiEngine::GetInstance(), nullptr);
    {
        UiEngine engine(AudioEngine::Output::kSilent);
        EXPECT_EQ(UiEngine::GetInstance(), &engine);
        // The failed constructor must not disturb the registration of the first engine, which the
        // next line checks.
        EXPECT_THROW(UiEngine second(AudioEngine::Output::kSilent), std::logic_error);
        EXPECT_EQ(UiEngine::GetInstance(), &engine);
    }
    EXPECT_EQ(UiEngine::GetInstance(), nullptr);
}

// Create builds the layer without arguments, so pLog has to be set before the first frame calls
// the hook.
struct HookLog : Layer {
    std::vector<std::string>* pLog = nullptr;
    void OnEnterTransitionDidFinish() override { pLog->push_back("on screen"); }
};

TEST_F(UiEngineTest, SceneGoesOnScreenWithTheFirstFrameAndLayersFillTheDesign) {
    std::vector<std::string> log;
    auto scene = std::make_unique<Scene>();
    auto layer = Node::Create<HookLog>();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetContentSize(), (Size{1080, 1920}));
    layer->pLog = &log;
    scene->AddChild(std::move(layer));
    m_engine.RunWithScene(std::move(scene));
    EXPECT_TRUE(log.empty());
    m_engine.Step(0.016f);
    // The second frame shows that the hook fires once and not in every frame.
    m_engine.Step(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"on screen"}));
    EXPECT_EQ(m_engine.GetRunningScene()->GetContentSize(), (Size{1080, 1920}));
}

struct TestApplication : Application {
    UiEngine* pEngine = nullptr;
    std::vector<std::string> log;
    bool ApplicationDidFinishLaunching() override {
        log.push_back("launch");
        return true;
    }
    void ApplicationDidEnterBackground() override {
        log.push_back("background");
        // The hook itself stops the loop, so pEngine must be set before the host sends the
        // application to the background.
        pEngine->StopLoop();
        pEngine->GetAudioEngine().PauseAll();
    }
    void ApplicationWillEnterForeground() override {
        log.push_back("foreground");
        pEngine->StartLoop();
        pEngine->GetAudioEngine().ResumeAll();
    }
    void InitContextAttributes() override {
        log.push_back("attributes");
        View::SetContextAttributes({8, 8, 8, 8, 24, 8, 0});
    }
};

TEST_F(UiEngineTest, HostDrivesTheApplicationHooksInOrder) {
    TestApplication app;
    app.pEngine = &m_engine;
    EXPECT_EQ(Application::GetInstance(), &app);
    // Launch asks for the context attributes before it reports the launch, and passes on the
    // hook's result.
    EXPECT_TRUE(m_engine.Launch(app));
    m_engine.EnterBackground();
    EXPECT_TRUE(m_engine.IsLoopStopped());
    m_engine.EnterForeground();
    EXPECT_FALSE(m_engine.IsLoopStopped());
    EXPECT_EQ(app.log,
              (std::vector<std::string>{"attributes", "launch", "background", "foreground"}));
    EXPECT_EQ(View::GetContextAttributes(), (ContextAttributes{8, 8, 8, 8, 24, 8, 0}));
}

}  // namespace
