#pragma once
// Test support for the main screen: the real Tolvex on the engine stand-in, driven frame
// by frame with a manual clock, against the development server on loopback. Workers are
// real threads on real sockets; taps go through the touch dispatcher at a node's centre,
// so the no-touch overlay and the 0.15 s delay really apply.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devserver/DevServer.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/Text.h"
#include "platform/engine/scene/TextField.h"
#include "protocol/ServerEnv.h"
#include "screen/Tolvex.h"
#include "tests/support/LogCapture.h"
#include "work/SharedState.h"

// The operator account of every scenario.
inline constexpr const char* kUser = "op1";
inline constexpr const char* kPassword = "pw-123";

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The engine of the test program: silent, 1080 x 1920, the shipped assets.
    static engine::UiEngine& Engine();
    DevServer& Server() { return m_server; }
    // The account before the screen starts; edits take effect at the next reply.
    void EditAccount(const std::function<void(DevAccount&)>& fnEdit);

    // Requests in the account's lists, made so many minutes ago.
    void AddRequest(bool bCompleted, const std::string& strKey, const std::string& strTelNum,
                    int nMinutesAgo);
    // The names of a list view's rows, top first.
    std::vector<std::string> RowNames(const std::string& strList);
    // A refresh started at once, its continuation run and the spinner gone (0.15 s).
    void RefreshNow();
    void WaitForSpinner();

    // Builds the scene as the launch hook does (the version check starts on the next frame).
    void Launch();
    Tolvex* Screen() const { return g_pTolvex; }

    // One frame of dt seconds.
    void Step(float dt = 1.0f / 60);
    // Steps the engine's clock by so many seconds, in frames, without waiting.
    void Advance(float fSeconds);
    // Steps frames (giving the workers real time between them) until fnDone holds; false
    // after a generous bound.
    bool StepUntil(const std::function<bool()>& fnDone);

    // A node by path from the scene: name steps ("panel_notice/bt_ok"), any depth below
    // the previous step; "#TAG" steps are direct children. Fails the test when none matches.
    engine::Node* Find(const std::string& strPath);
    // It and its ancestors visible and opaque, and on the screen.
    static bool Shown(const engine::Node* pNode);
    // A finger down and up at the node's centre, through the dispatcher.
    void Tap(const std::string& strPath);
    void TouchDown(int nFinger, const std::string& strPath);
    void TouchUp(int nFinger, const std::string& strPath);
    void TouchUpOutside(int nFinger);
    // Types into a text field, replacing what it held.
    void Type(const std::string& strPath, const std::string& strText);
    std::string TextOf(const std::string& strPath);

    // Start-up chain steps; each asserts that it arrived.
    void ReachLogin();
    void LogIn(bool bSavePassword = false);
    // Launch, login, notice closed, service screen loaded, its spinner gone (0.15 s into
    // the countdown).
    void OpenServiceScreen();

    // The host requests the screen made, oldest first.
    static std::vector<std::string> Toasts();
    static std::vector<std::string> Calls();
    // Requests the server received with this code, in plain form.
    std::vector<std::string> Requests(const std::string& strCode) const;
    bool EndRequested() const;

    LogCapture m_log;

private:
    DevServer m_server;
};
