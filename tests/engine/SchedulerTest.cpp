/*
 * Drives the scheduler with chosen frame lengths and checks when node callbacks run and how much
 * time they are told has passed. Each test hangs nodes in the fixture's scene, registers callbacks
 * under string keys, and then moves time on with Step or the fixture's Frames. The callbacks write
 * to locals of the test body, which the assertions read afterwards. Some tests also remove nodes
 * or entries and check that the scheduler and the action manager are left empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/actions/RotateBy.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

using SchedulerTest = EngineFixture;

TEST_F(SchedulerTest, EveryTenthOfASecondUnderUnevenFramesKeepsToTheClock) {
    Node* node = m_pScene->AddChild(std::make_unique<Node>());
    std::vector<float> calls;
    node->Schedule(
        "RefreshTime", [&](float dt) { calls.push_back(dt); }, 0.1f);
    // Waiting starts again from zero at each call, with no remainder carried over. The first call
    // gets 0.106, the hitch gives one call with 0.033 + 0.25 = 0.283 instead of two, and the last
    // gets 0.016 + 0.1 = 0.116.
    const float frames[] = {0.016f, 0.05f, 0.04f, 0.033f, 0.25f, 0.01f, 0.02f, 0.07f, 0.016f, 0.1f};
    double clock = 0, lastCall = 0;
    std::vector<double> callTimes;
    for (float dt : frames) {
        const size_t before = calls.size();
        m_engine.Step(dt);
        clock += dt;
        ASSERT_LE(calls.size(), before + 1) << "never more than one call per frame";
        if (calls.size() > before) {
            // The call sees the time since the previous call, up to and with this frame.
            EXPECT_NEAR(calls.back(), clock - lastCall, 1e-5);
            // The slack allows for float sums such as 0.01 + 0.02 + 0.07, which may land a hair
            // below 0.1f and must still count as a full interval.
            EXPECT_GE(calls.back(), 0.1f - 1e-5);
            lastCall = clock;
            callTimes.push_back(clock);
        }
    }
    // 0.016+0.05+0.04; then a hitch of 0.25 after 0.033; 0.01+0.02+0.07 is exactly 0.1.
    const std::vector<double> expected = {0.106, 0.389, 0.489, 0.605};
    ASSERT_EQ(callTimes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(callTimes[i], expected[i], 1e-5) << i;
    double sum = 0;
    for (float dt : calls) sum += dt;
    EXPECT_NEAR(sum, lastCall, 1e-5) << "no time lost or counted twice";
}

TEST_F(SchedulerTest, SixtyFramesPerSecondGiveTenCallsPerSecond) {
    Node* node = m_pScene->AddChild(std::make_unique<Node>());
    int calls = 0;
    node->Schedule(
        "tick", [&](float) { ++calls; }, 0.1f);
    // Six frames of 1/60 s make one interval. If rounding made the sixth fall short, calls would
    // come every seventh frame and 600 frames would give only 85.
    Frames(600);
    EXPECT_EQ(calls, 100);
}

TEST_F(SchedulerTest, OnceAfterADelayRunsOnceInTheFrameThatReachesIt) {
    Node* node = m_pScene->AddChild(std::make_unique<Node>());
    std::vector<float> calls;
    node->ScheduleOnce(
        "FinishButtonAction", [&](float dt) { calls.push_back(dt); }, 0.15f);
    Frames(8);  // 0.133 s
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(node->IsScheduled("FinishButtonAction"));
    // Nine frames of 1/60 s add up to 0.15, so reaching the delay exactly is enough.
    Frames(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(calls[0], 0.15f, 1e-5);
    EXPECT_FALSE(node->IsScheduled("FinishButtonAction"));
    Frames(30);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SchedulerTest, CallbacksMayUnscheduleThemselvesAndScheduleOthers) {
    Node* node = m_pScene->AddChild(std::make_unique<Node>());
    std::vector<std::string> log;
    int ticks = 0;
    node->Schedule(
        "countdown",
        [&](float) {
            log.push_back("tick");
            // The third tick removes the entry whose callback is still running and adds another
            // from inside it, so the scheduler has to bear changes to its entries during a pass.
            if (++ticks == 3) {
                node->Unschedule("countdown");
                node->ScheduleOnce(
                    "refresh", [&](float) { log.push_back("refresh"); }, 0.0f);
            }
        },
        0.1f);
    for (int i = 0; i < 10; ++i) m_engine.Step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"tick", "tick", "tick", "refresh"}));
    EXPECT_EQ(m_engine.GetScheduler().Size(), 0u);
}

TEST_F(SchedulerTest, ReschedulingAKeyReplacesIt) {
    Node* node = m_pScene->AddChild(std::make_unique<Node>());
    std::vector<int> log;
    node->Schedule(
        "k", [&](float) { log.push_back(1); }, 0.1f);
    // Same node and same key: if both entries were kept, the log would read 1, 2.
    node->Schedule(
        "k", [&](float) { log.push_back(2); }, 0.1f);
    m_engine.Step(0.1f);
    EXPECT_EQ(log, (std::vector<int>{2}));
}

TEST_F(SchedulerTest, RemovalWithCleanupStopsTheSubtreesActionsAndSchedules) {
    Node* panel = m_pScene->AddChild(std::make_unique<Node>());
    Node* child = panel->AddChild(std::make_unique<Node>());
    int panelTicks = 0, childTicks = 0;
    panel->Schedule(
        "a", [&](float) { ++panelTicks; }, 0.0f);
    child->Schedule(
        "b", [&](float) { ++childTicks; }, 0.0f);
    // The action lasts a second and only seven frames run in all, so it can leave the manager only
    // through the removal, not by finishing.
    child->RunAction(std::make_unique<RotateBy>(1.0f, 90.0f));
    Frames(2);
    ASSERT_EQ(panelTicks, 2);
    ASSERT_EQ(m_engine.GetActionManager().Size(), 1u);
    panel->RemoveFromParent();  // outside a frame: destroyed at once
    // Both node pointers dangle from here on, so the checks read only the counters, the engine and
    // the scene.
    Frames(5);
    EXPECT_EQ(panelTicks, 2);
    EXPECT_EQ(childTicks, 2);
    EXPECT_EQ(m_engine.GetScheduler().Size(), 0u);
    EXPECT_EQ(m_engine.GetActionManager().Size(), 0u);
    EXPECT_EQ(m_pScene->GetChildrenCount(), 0u);
}

TEST_F(SchedulerTest, ScheduleRemovingAnotherScheduledNodeInTheSameFrameIsSafe) {
    Node* first = m_pScene->AddChild(std::make_unique<Node>());
    Node* second = m_pScene->AddChild(std::make_unique<Node>());
    int secondCalls = 0;
    // This entry was added first and runs first, so the second node's entry vanishes while the
    // same pass still has it ahead.
    first->ScheduleOnce(
        "kill", [&](float) { second->RemoveFromParent(); }, 0.0f);
    second->Schedule(
        "tick", [&](float) { ++secondCalls; }, 0.0f);
    Frames(3);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(m_pScene->GetChildrenCount(), 1u);
}

}  // namespace
