/*
 * Checks how a text field masks and limits its text, counting characters rather than bytes, and
 * how a button's look and zoom follow its flags and a touch. The text field tests work on a bare
 * object, while the button test takes its scene and touch dispatcher from EngineFixture.
 */
#include <gtest/gtest.h>

#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/TextField.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

TEST(TextField, PasswordModeMasksEveryCharacterButKeepsTheText) {
    TextField field;
    field.SetPasswordEnabled(true);
    field.SetString("pw한글");  // two ASCII and two three-byte characters
    EXPECT_EQ(field.GetString(), "pw한글");
    EXPECT_EQ(field.GetDisplayText(), "****");
    field.SetPasswordEnabled(false);
    EXPECT_EQ(field.GetDisplayText(), "pw한글");
}

TEST(TextField, MaximumLengthCountsCharactersAndTypingRespectsIt) {
    TextField field;
    field.SetMaxLengthEnabled(true);
    field.SetMaxLength(3);
    // Five characters in nine bytes; the limit of three keeps 한, 글 and a, which are seven bytes.
    field.SetString("한글abc");
    EXPECT_EQ(field.GetString(), "한글a");
    field.InsertText("z");
    EXPECT_EQ(field.GetString(), "한글a");
    // Each call removes one whole character: first a, then all three bytes of 글.
    field.DeleteBackward();
    field.DeleteBackward();
    EXPECT_EQ(field.GetString(), "한");
    field.InsertText("xy");
    EXPECT_EQ(field.GetString(), "한xy");
}

using ButtonTest = EngineFixture;

TEST_F(ButtonTest, LookFollowsBrightAndPressedStateAndZoomOnlyWhenEnabled) {
    auto* button = m_pScene->AddChild(std::make_unique<Button>());
    button->SetContentSize({100, 100});
    button->SetNormalLook({"normal.png", {}});
    button->SetPressedLook({"pressed.png", {}});
    button->SetDisabledLook({"", {80, 80, 80, 255}});
    EXPECT_EQ(button->GetCurrentLook().strImage, "normal.png");
    auto& touch = m_engine.GetTouchDispatcher();
    touch.TouchBegan(0, {50, 50});
    EXPECT_EQ(button->GetCurrentLook().strImage, "pressed.png");
    EXPECT_EQ(button->GetPressedZoom(), 1.0f);
    // The touch is still down, so enabling the action must change the zoom without a new touch.
    button->SetPressedActionEnabled(true);
    EXPECT_FLOAT_EQ(button->GetPressedZoom(), 1.1f);
    touch.TouchEnded(0, {50, 50});
    EXPECT_EQ(button->GetPressedZoom(), 1.0f);
    button->SetBright(false);
    EXPECT_EQ(button->GetCurrentLook().color, (Color{80, 80, 80, 255}));
}

}  // namespace
