/*
 * Drives node actions through engine steps of chosen length and compares position, scale, opacity
 * and rotation with values worked out by hand. Each test adds nodes to the fixture's running
 * scene, starts actions on them and lets m_engine.Step move time on, so nothing depends on the
 * real clock. Callbacks placed in sequences record, into locals captured by reference, what the
 * node looked like when they ran. Several tests cover a callback that stops actions, removes its
 * own node or starts a new action while the engine is still inside the step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/actions/CallFunc.h"
#include "platform/engine/actions/EaseAction.h"
#include "platform/engine/actions/FadeTo.h"
#include "platform/engine/actions/MoveTo.h"
#include "platform/engine/actions/RepeatForever.h"
#include "platform/engine/actions/RotateBy.h"
#include "platform/engine/actions/ScaleTo.h"
#include "platform/engine/actions/Sequence.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

using ActionTest = EngineFixture;

TEST_F(ActionTest, SlideOfThreeQuartersOfASecondLandsExactlyThenRunsItsCompletion) {
    Node* panel = m_pScene->AddChild(std::make_unique<Node>());
    panel->SetPosition({-1080, 0});
    int completions = 0;
    // Starts away from {0, 0}, so the comparison below passes only if the callback ran and saw the
    // panel at its target.
    Vec2 seenAtCompletion{1, 1};
    panel->RunAction(Sequence::Of(EaseAction::BackOut(std::make_unique<MoveTo>(0.75f, Vec2{0, 0})),
                                  std::make_unique<CallFunc>([&] {
                                      ++completions;
                                      seenAtCompletion = panel->GetPosition();
                                  })));
    float highest = -1080;
    // 44 steps make about 0.733 s, just short of the 0.75 s slide, so the callback must not have
    // run in any of them.
    for (int frame = 1; frame < 45; ++frame) {
        m_engine.Step(1.0f / 60);
        highest = std::max(highest, panel->GetPosition().x);
        ASSERT_EQ(completions, 0) << "frame " << frame;
    }
    EXPECT_GT(highest, 0.0f) << "back-out overshoots the end before settling";
    m_engine.Step(1.0f / 60);  // frame 45: 0.75 s
    EXPECT_EQ(panel->GetPosition(), (Vec2{0, 0}));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(seenAtCompletion, (Vec2{0, 0}));
    EXPECT_EQ(panel->GetNumberOfRunningActions(), 0);
    // The finished sequence is gone from the node; more frames must not run its callback again.
    Frames(10);
    EXPECT_EQ(completions, 1);
}

TEST_F(ActionTest, BackInPullsBackBeforeLeaving) {
    Node* panel = m_pScene->AddChild(std::make_unique<Node>());
    panel->RunAction(EaseAction::BackIn(std::make_unique<MoveTo>(0.75f, Vec2{-1080, 0})));
    float furthestRight = 0;
    for (int i = 0; i < 45; ++i) {
        m_engine.Step(1.0f / 60);
        furthestRight = std::max(furthestRight, panel->GetPosition().x);
    }
    // Back-in dips to about -0.1 of the way, and -0.1 * -1080 is 108 to the right of the start at
    // 0.
    EXPECT_GT(furthestRight, 100.0f);  // about 10 % of the way, the wrong way first
    EXPECT_EQ(panel->GetPosition(), (Vec2{-1080, 0}));
}

TEST_F(ActionTest, SequenceRunsItsPartsInOrderAndHandsOnLeftOverTime) {
    Node* node = m_pScene->AddChild(std::make_unique<Node>());
    std::vector<std::string> log;
    // The leading CallFunc takes no time, so the first step both runs it and moves the node: after
    // 0.05 s the log holds "a" while the 0.1 s move is half done.
    node->RunAction(
        Sequence::Of(std::make_unique<CallFunc>([&] { log.push_back("a"); }),
                     std::make_unique<MoveTo>(0.1f, Vec2{10, 0}), std::make_unique<CallFunc>([&] {
                         log.push_back("b x=" + std::to_string(int(node->GetPosition().x)));
                     }),
                     FadeTo::Out(0.2f), std::make_unique<CallFunc>([&] { log.push_back("c"); })));
    m_engine.Step(0.05f);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    m_engine.Step(
        0.15f);  // the move ends after 0.05 s of this frame, the fade gets the other 0.1 s
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b x=10"}));
    // Half of the 0.2 s fade has passed: 255 * 0.5 = 127.5, expected as 128.
    EXPECT_EQ(node->GetOpacity(), 128);
    m_engine.Step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b x=10", "c"}));
    EXPECT_EQ(node->GetOpacity(), 0);
}

TEST_F(ActionTest, RepeatForeverCountsAsOneUntilStopped) {
    Node* spinner = m_pScene->AddChild(std::make_unique<Node>());
    spinner->RunAction(std::make_unique<ScaleTo>(0.1f, 1.0f));
    spinner->RunAction(std::make_unique<RepeatForever>(std::make_unique<RotateBy>(3.0f, 360.0f)));
    EXPECT_EQ(spinner->GetNumberOfRunningActions(), 2);
    Frames(6);
    EXPECT_EQ(spinner->GetNumberOfRunningActions(), 1);  // the scale is over
    for (int i = 0; i < 20; ++i) m_engine.Step(0.5f);    // 10 s: three full turns and a bit
    EXPECT_EQ(spinner->GetNumberOfRunningActions(), 1);
    // The angle is not wrapped at 360: 20 steps of 0.5 s at 120 degrees a second give 1200, and
    // the six frames before them another 12, so about 1212.
    EXPECT_NEAR(spinner->GetRotation(), 360.0f * 3 + 120.0f + 360.0f * 0.1f / 3, 0.5f);
    spinner->StopAllActions();
    EXPECT_EQ(spinner->GetNumberOfRunningActions(), 0);
    const float stoppedAt = spinner->GetRotation();
    Frames(5);
    EXPECT_EQ(spinner->GetRotation(), stoppedAt);
}

TEST_F(ActionTest, CompletionThatStopsTheActionsOfItsOwnNodeEndsTheSequenceThere) {
    Node* spinner = m_pScene->AddChild(std::make_unique<Node>());
    spinner->RunAction(std::make_unique<RepeatForever>(std::make_unique<RotateBy>(3.0f, 360.0f)));
    bool after = false;
    // StopAllActions is called from inside the sequence it stops, and it ends the endless rotation
    // as well. The scale has already reached 0 by then, but the last CallFunc must not run, even
    // though it would take no time.
    spinner->RunAction(Sequence::Of(std::make_unique<ScaleTo>(0.1f, 0.0f),
                                    std::make_unique<CallFunc>([&] { spinner->StopAllActions(); }),
                                    std::make_unique<CallFunc>([&] { after = true; })));
    Frames(10);
    EXPECT_EQ(spinner->GetNumberOfRunningActions(), 0);
    EXPECT_FALSE(after);
    EXPECT_EQ(spinner->GetScaleX(), 0.0f);
}

TEST_F(ActionTest, NodeRemovingItselfFromItsOwnCompletionIsDestroyedAfterTheFrame) {
    Node* panel = m_pScene->AddChild(std::make_unique<Node>());
    panel->SetName("panel_login");
    // This rotation lasts 5 s, longer than the 1 s stepped below, so the empty action manager at
    // the end shows that destroying the panel drops its children's actions too.
    panel->AddChild(std::make_unique<Node>())->RunAction(std::make_unique<RotateBy>(5.0f, 90.0f));
    // The raw pointer cannot tell whether the node still lives; the ref can, so it is what gets
    // checked once the panel is gone.
    NodeRef ref = panel->GetRef();
    bool stillAliveInCallback = false;
    panel->RunAction(Sequence::Of(
        EaseAction::BackIn(std::make_unique<MoveTo>(0.75f, Vec2{-1080, 0})),
        std::make_unique<CallFunc>([&] {
            panel->RemoveFromParent();
            // Everything after the removal in this callback still sees a live node.
            stillAliveInCallback = ref.Get() == panel && panel->GetName() == "panel_login";
            panel->SetVisible(false);
        })));
    for (int i = 0; i < 60; ++i) m_engine.Step(1.0f / 60);
    EXPECT_TRUE(stillAliveInCallback);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(m_pScene->GetChildByName("panel_login"), nullptr);
    EXPECT_EQ(m_engine.GetActionManager().Size(), 0u);
}

TEST_F(ActionTest, ActionStartedByACompletionBeginsWithTheNextFrame) {
    Node* node = m_pScene->AddChild(std::make_unique<Node>());
    node->RunAction(
        Sequence::Of(std::make_unique<MoveTo>(0.1f, Vec2{10, 0}), std::make_unique<CallFunc>([&] {
                         node->RunAction(std::make_unique<MoveTo>(0.1f, Vec2{20, 0}));
                     })));
    // The first move uses up this step exactly. The second is already counted as running but has
    // not moved the node, so x stays at 10 until the next step takes it half of the way from 10 to
    // 20.
    m_engine.Step(0.1f);
    EXPECT_EQ(node->GetPosition().x, 10.0f);
    EXPECT_EQ(node->GetNumberOfRunningActions(), 1);
    m_engine.Step(0.05f);
    EXPECT_FLOAT_EQ(node->GetPosition().x, 15.0f);
    m_engine.Step(0.05f);
    EXPECT_EQ(node->GetPosition().x, 20.0f);
}

TEST_F(ActionTest, FadeInAndScaleStartFromWhereTheNodeStands) {
    Node* node = m_pScene->AddChild(std::make_unique<Node>());
    node->SetOpacity(0);
    node->SetScale(0.0f);
    node->RunAction(FadeTo::In(1.0f));
    node->RunAction(std::make_unique<ScaleTo>(0.1f, 1.0f));
    m_engine.Step(0.05f);
    EXPECT_FLOAT_EQ(node->GetScaleX(), 0.5f);
    // Now 0.5 s in total: the fade is half done (127.5, expected as 128), while the scale ended at
    // 0.1 s and stays at exactly 1.
    m_engine.Step(0.45f);
    EXPECT_EQ(node->GetOpacity(), 128);
    EXPECT_EQ(node->GetScaleX(), 1.0f);
    m_engine.Step(0.5f);
    EXPECT_EQ(node->GetOpacity(), 255);
}

}  // namespace
