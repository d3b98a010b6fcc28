// The desktop loop's presence and its ends, driven through a window without a display: the
// dialer's trip to the background and back, the window's minimise and restore and a script's
// background and foreground, with the hooks each calls; and what ended a run (the
// application, the window closed, the script done) with the exit status it gives.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/window/Presence.h"
#include "tests/desktop/LayoutStage.h"
#include "util/AppClock.h"

namespace {

using desktop::EndCause;
using desktop::HostEvent;
using desktop::Presence;
using desktop::WindowEvent;
using State = Presence::State;
using Hook = Presence::Hook;

TEST(PresenceTest, EachChangeCallsForTheHooksOnce) {
    enum class Input { kBackground, kForeground, kMinimise, kRestore, kDial, kRedial, kTick };
    // The dialer holds the application until 10; a second call moves that to 20.
    auto apply = [](Presence& presence, Input input, double now) {
        switch (input) {
            case Input::kBackground:
                return presence.ToBackground();
            case Input::kForeground:
                return presence.ToFront();
            case Input::kMinimise:
                return presence.WindowMinimised();
            case Input::kRestore:
                return presence.WindowRestored();
            case Input::kDial:
                return presence.Dial(10);
            case Input::kRedial:
                return presence.Dial(20);
            case Input::kTick:
                return presence.Tick(now);
        }
        return Hook::kNone;
    };
    struct Case {
        const char* what;
        std::vector<Input> before;
        Input input;
        double now;
        State state;
        Hook hook;
    } cases[] = {
        {"front, background",
         {},
         Input::kBackground,
         0,
         State::kBackground,
         Hook::kEnterBackground},
        {"front, foreground", {}, Input::kForeground, 0, State::kFront, Hook::kNone},
        {"front, minimised", {}, Input::kMinimise, 0, State::kBackground, Hook::kEnterBackground},
        {"front, time passes", {}, Input::kTick, 99, State::kFront, Hook::kNone},
        {"background twice",
         {Input::kBackground},
         Input::kBackground,
         0,
         State::kBackground,
         Hook::kNone},
        {"background, foreground",
         {Input::kBackground},
         Input::kForeground,
         0,
         State::kFront,
         Hook::kEnterForeground},
        {"minimised, restored",
         {Input::kMinimise},
         Input::kRestore,
         0,
         State::kFront,
         Hook::kEnterForeground},
        {"front, a call", {}, Input::kDial, 0, State::kDialing, Hook::kEnterBackground},
        {"background, a call", {Input::kBackground}, Input::kDial, 0, State::kDialing, Hook::kNone},
        {"a call, before its end", {Input::kDial}, Input::kTick, 9.9, State::kDialing, Hook::kNone},
        {"a call, at its end",
         {Input::kDial},
         Input::kTick,
         10,
         State::kFront,
         Hook::kEnterForeground},
        {"a second call moves the end",
         {Input::kDial, Input::kRedial},
         Input::kTick,
         15,
         State::kDialing,
         Hook::kNone},
        {"a call, background", {Input::kDial}, Input::kBackground, 0, State::kDialing, Hook::kNone},
        {"a call, minimised", {Input::kDial}, Input::kMinimise, 0, State::kDialing, Hook::kNone},
        {"a call, restored", {Input::kDial}, Input::kRestore, 0, State::kDialing, Hook::kNone},
        {"a call, foreground",
         {Input::kDial},
         Input::kForeground,
         0,
         State::kFront,
         Hook::kEnterForeground},
        {"back from a call, its end passes",
         {Input::kDial, Input::kForeground},
         Input::kTick,
         10,
         State::kFront,
         Hook::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Presence presence;
        for (Input input : c.before) apply(presence, input, 0);
        EXPECT_EQ(apply(presence, c.input, c.now), c.hook);
        EXPECT_EQ(presence.Get(), c.state);
        EXPECT_EQ(presence.IsAway(), c.state != State::kFront);
    }
}

// A window without a display: its events are the test's, its canvas its own, and its wait
// lets the application's clock pass as headless does. At each wait (once a round, on the
// loop's thread) it calls the test's hook, which may look at the loop and send events.
class FakeWindow : public desktop::LoopWindow {
public:
    static constexpr int kWidth = 270, kHeight = 480;

    int Width() const override { return kWidth; }
    int Height() const override { return kHeight; }
    std::vector<WindowEvent> Wait(int timeoutMs) override {
        CAppClock::Get().Pass(timeoutMs / 1000.0);
        if (onWait) onWait();
        return std::exchange(m_pending, {});
    }
    void Wake() override { CAppClock::Get().Interrupt(); }
    image::Image* Canvas() override { return &m_canvas; }
    void Present(const std::vector<render::PixelRect>&) override {}
    void KeepScreen(bool) override {}
    void CopyToClipboard(const std::string&) override {}

    void Send(WindowEvent::Kind kind, double x = 0, double y = 0) {
        WindowEvent event;
        event.kind = kind;
        event.x = x;
        event.y = y;
        m_pending.push_back(event);
    }
    const image::Image& Shown() const { return m_canvas; }

    std::function<void()> onWait;

private:
    std::vector<WindowEvent> m_pending;
    image::Image m_canvas{kWidth, kHeight};
};

// The shipped layout's loop in a fake window, with or without a script.
class FakeHostTest : public testing::Test {
protected:
    void Start(std::optional<std::string> script = std::nullopt) {
        desktop::DesktopOptions options = LayoutStage::Headless();
        options.headless = false;
        options.callSeconds = callSeconds;
        std::optional<desktop::Script> parsed;
        if (script) {
            parsed = desktop::ParseScript(*script);
            ASSERT_TRUE(parsed->Ok()) << parsed->error;
        }
        options.reportDir = stage.ReportDir();
        loop.emplace(stage.Engine(), stage.events, options, std::move(parsed));
        auto fake = std::make_unique<FakeWindow>();
        window = fake.get();
        loop->UseWindow(std::move(fake));
        trace = {State::kFront};
        changedAt = {CAppClock::Get().Seconds()};
        stage.app.onHook = [this] {
            trace.push_back(loop->GetPresence().Get());
            changedAt.push_back(CAppClock::Get().Seconds());
        };
        const double started = CAppClock::Get().Seconds();
        window->onWait = [this, started] {
            if (each) each();
            // A loop that never gets where the test waits for fails rather than hangs.
            if (CAppClock::Get().Seconds() - started > kLongestRun) {
                stuck = true;
                window->Send(WindowEvent::Kind::kClose);
            }
        };
    }
    // Runs to the end: the exit status, what went to standard error in `err`.
    int Run() {
        testing::internal::CaptureStderr();
        const int status = loop->Run();
        err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(stuck) << "the run was cut off after " << kLongestRun << " s";
        return status;
    }
    // Where the login button is in the window.
    engine::Vec2 LoginButton() {
        engine::Node* button = stage.Root().FindNodeByName("bt_login");
        return stage.Engine().GetView()->DesignToFrame(button->GetWorldBoundingBox().Center());
    }
    // Clicks there: a press and a release inside the window.
    void Click(engine::Vec2 at) {
        window->Send(WindowEvent::Kind::kPress, at.x, at.y);
        window->Send(WindowEvent::Kind::kRelease, at.x, at.y);
    }

    static constexpr double kLongestRun = 10;
    double callSeconds = 0.3;
    bool stuck = false;
    LayoutStage stage;
    std::optional<desktop::DesktopLoop> loop;
    FakeWindow* window = nullptr;
    std::function<void()> each;  // at every wait
    // The presence at the start and after each of the application's hooks, and the
    // application's clock then.
    std::vector<State> trace;
    std::vector<double> changedAt;
    std::string err;
};

// The call screen's background, as the overlay paints it.
bool ShowsTheCallScreen(const image::Image& frame) {
    const uint32_t pixel = frame.Pixel(5, 5);
    auto near = [](uint32_t value, uint32_t want) {
        return value + 2 >= want && value <= want + 2;
    };
    return near(pixel >> 16 & 0xff, 23) && near(pixel >> 8 & 0xff, 31) && near(pixel & 0xff, 41);
}

TEST_F(FakeHostTest, TheDialerHoldsTheApplicationUntilTheCallEndsAndTheWindowCannotTakeItBack) {
    Start();
    int waits = 0, dialingWaits = 0;
    bool callScreen = false;
    each = [&] {
        if (++waits == 1) stage.events.Add({HostEvent::Kind::kCall, {"01012345678"}});
        if (trace.back() == State::kDialing && ++dialingWaits == 2) {
            // What the round before drew; then the window tries to take the application back
            // and a click tries to reach it: the dialer has the screen.
            callScreen = ShowsTheCallScreen(window->Shown());
            window->Send(WindowEvent::Kind::kMinimized);
            window->Send(WindowEvent::Kind::kRestored);
            Click(LoginButton());
        }
        if (trace.size() == 3) window->Send(WindowEvent::Kind::kClose);
    };
    EXPECT_EQ(Run(), 0) << err;
    EXPECT_EQ(trace, (std::vector<State>{State::kFront, State::kDialing, State::kFront}));
    ASSERT_EQ(changedAt.size(), 3u);
    EXPECT_GE(changedAt[2] - changedAt[1], callSeconds - 0.01);
    EXPECT_TRUE(callScreen);
    EXPECT_FALSE(ShowsTheCallScreen(window->Shown()));
    EXPECT_EQ(stage.app.backgroundCalls, 1);
    EXPECT_EQ(stage.app.foregroundCalls, 1);
    EXPECT_EQ(stage.loginTaps, 0);
    EXPECT_EQ(loop->GetEndCause(), EndCause::kWindowClosed);
}

// A finger held down when the window goes away is lifted off the application: its release
// after the return is no tap. A click after that is.
TEST_F(FakeHostTest, MinimiseAndRestoreTakeTheApplicationAwayAndBackAndCancelAHeldTouch) {
    Start();
    int waits = 0;
    engine::Vec2 button;
    each = [&] {
        switch (++waits) {
            case 1:
                button = LoginButton();
                window->Send(WindowEvent::Kind::kPress, button.x, button.y);
                window->Send(WindowEvent::Kind::kMinimized);
                break;
            case 2:
                window->Send(WindowEvent::Kind::kRestored);
                window->Send(WindowEvent::Kind::kRelease, button.x, button.y);
                break;
            case 3:
                EXPECT_EQ(stage.loginTaps, 0);
                Click(button);
                break;
            default:
                if (stage.loginTaps > 0) window->Send(WindowEvent::Kind::kClose);
        }
    };
    EXPECT_EQ(Run(), 0) << err;
    EXPECT_EQ(trace, (std::vector<State>{State::kFront, State::kBackground, State::kFront}));
    EXPECT_EQ(stage.app.backgroundCalls, 1);
    EXPECT_EQ(stage.app.foregroundCalls, 1);
    EXPECT_EQ(stage.loginTaps, 1);
}

// A script's foreground brings the application back from the dialer at once, long before
// the call would end.
TEST_F(FakeHostTest, AScriptsBackgroundAndForegroundAndItsWayBackFromTheDialer) {
    struct Case {
        const char* script;
        bool call;
        std::vector<State> trace;
    } cases[] = {
        {"background\nforeground\n", false, {State::kFront, State::kBackground, State::kFront}},
        {"expect-call 01012345678\nforeground\n",
         true,
         {State::kFront, State::kDialing, State::kFront}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        stage.Engine().ClearEndRequest();
        callSeconds = 60;
        Start(c.script);
        stage.app.backgroundCalls = stage.app.foregroundCalls = 0;
        if (c.call) stage.events.Add({HostEvent::Kind::kCall, {"01012345678"}});
        EXPECT_EQ(Run(), 0) << err;
        EXPECT_EQ(trace, c.trace);
        EXPECT_EQ(loop->GetPresence().Get(), State::kFront);
        EXPECT_EQ(stage.app.backgroundCalls, 1);
        EXPECT_EQ(stage.app.foregroundCalls, 1);
        EXPECT_EQ(loop->GetEndCause(), EndCause::kScriptDone);
        EXPECT_FALSE(ShowsTheCallScreen(window->Shown()));
    }
}

// The application ends by its own path (through the engine, as its own quit does), the
// window closes, or the script reaches its end; a script cut short by the window fails, one
// cut short by the application fails unless it waited for that.
TEST_F(FakeHostTest, WhatEndedTheRunAndTheExitStatus) {
    enum class At { kNothing, kApplicationEnds, kWindowCloses, kBoth };
    struct Case {
        std::optional<std::string> script;
        At at;
        EndCause cause;
        int status;
        const char* err;
    } cases[] = {
        {std::nullopt, At::kWindowCloses, EndCause::kWindowClosed, 0, ""},
        {std::nullopt, At::kApplicationEnds, EndCause::kApplication, 0, ""},
        {"tap bt_login\n", At::kNothing, EndCause::kScriptDone, 0, ""},
        {"timeout 0.1\nexpect-text txt_input_user_id x\n", At::kNothing, EndCause::kScriptDone, 1,
         "script line 2: expect-text txt_input_user_id x: found: \"\""},
        {"expect-exit\n", At::kApplicationEnds, EndCause::kApplication, 0, ""},
        {"timeout 30\nexpect-text txt_input_user_id x\n", At::kApplicationEnds,
         EndCause::kApplication, 1, "not reached: the application ended"},
        {"timeout 30\nexpect-text txt_input_user_id x\n", At::kWindowCloses,
         EndCause::kWindowClosed, 1, "not reached: the window was closed"},
        // The window's close comes in after the application has ended: the first end counts.
        {"expect-exit\n", At::kBoth, EndCause::kApplication, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.value_or("no script"));
        stage.Engine().ClearEndRequest();
        Start(c.script);
        int waits = 0;
        each = [&] {
            if (++waits != 3) return;
            EXPECT_EQ(loop->GetEndCause(), std::nullopt);
            if (c.at == At::kApplicationEnds || c.at == At::kBoth) stage.Engine().RequestEnd();
            if (c.at == At::kWindowCloses || c.at == At::kBoth)
                window->Send(WindowEvent::Kind::kClose);
        };
        EXPECT_EQ(Run(), c.status) << err;
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        EXPECT_EQ(loop->GetEndCause(), c.cause);
        each = nullptr;
    }
}

}  // namespace
