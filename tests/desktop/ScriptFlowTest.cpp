// The commands of test flows on the shipped layout in the headless loop: selectors by
// the text shown, gestures through the touch dispatcher (a list scrolled under the
// finger, a held press, a release off the control), clearing a field, sub-scripts read
// from files with their variables and both lines in a failure, and the development
// server driven over a stand-in of its control channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/desktop/script/NodeProbe.h"
#include "platform/desktop/script/RequestLog.h"
#include "platform/desktop/script/ScriptLoader.h"
#include "platform/engine/actions/RepeatForever.h"
#include "platform/engine/actions/RotateBy.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Text.h"
#include "platform/engine/scene/TextField.h"
#include "tests/desktop/FakeControl.h"
#include "tests/desktop/LayoutStage.h"

namespace {

// Searches depth first and returns the first match in child order; the node passed in is not
// itself compared. Visibility plays no part, so a hidden text is found as well. Null when nothing
// below matches.
engine::Node* FindText(engine::Node& node, const std::string& text) {
    for (const auto& child : node.GetChildren()) {
        auto* label = dynamic_cast<engine::Text*>(child.get());
        if (label && label->GetString() == text) return label;
        if (engine::Node* found = FindText(*child, text)) return found;
    }
    return nullptr;
}

TEST(ScriptFlowTest, TextSelectorsTakeTheOneShownNodeShowingTheText) {
    {
        // The block ends this stage before the next one is built.
        LayoutStage stage;
        // The login panel's title and its button both show "로그인".
        const Outcome both = RunCaptured(stage, std::string("timeout 0.2\ntap text=로그인\n"));
        EXPECT_EQ(both.status, 1);
        EXPECT_NE(both.err.find("script line 2: tap text=로그인: found: 2 shown nodes show "
                                "\"로그인\": a text, bt_login (button)"),
                  std::string::npos)
            << both.err;
        // Two matches must touch neither, rather than the first one found.
        EXPECT_EQ(stage.loginTaps, 0);
    }

    LayoutStage untitled;
    // With the title hidden, the button is the one shown node left with this text, so the same
    // selector now works.
    FindText(untitled.Root(), "로그인")->SetVisible(false);
    // Quotes hold a text with blanks together as one selector. The short timeout comes just before
    // the line meant to fail, so the earlier lines keep the usual one and the failure takes 0.2
    // seconds.
    const Outcome one = RunCaptured(untitled, std::string("wait-visible text=\"발급받은 계정으로 "
                                                          "로그인해 주세요\" 1\n"
                                                          "tap text=로그인\n"
                                                          "expect-text text=\"비밀번호 저장\" "
                                                          "비밀번호 저장\n"
                                                          "timeout 0.2\n"
                                                          "wait-visible text=취소\n"));
    // The tap went through before the last line failed, so the failing status does not hide it.
    EXPECT_EQ(untitled.loginTaps, 1);
    EXPECT_EQ(one.status, 1);
    // The exit popup's cancel button waits parked off the screen.
    EXPECT_NE(one.err.find("script line 5: wait-visible text=취소: found: no shown node "
                           "shows \"취소\"; not shown: bt_cancel (button)"),
              std::string::npos)
        << one.err;
}

TEST(ScriptFlowTest, ClearEmptiesWhatTheFieldHeldAndTypeAddsToIt) {
    LayoutStage stage;
    // Set directly on the field, as a saved id would be there before anybody types. The script
    // then shows that type appends ("saved-id" becomes "saved-id-more") and that expect-text with
    // no text after the node expects an empty field.
    dynamic_cast<engine::TextField*>(stage.Root().FindNodeByName("txt_input_user_id"))
        ->SetString("saved-id");
    const Outcome run = RunCaptured(stage, std::string("type txt_input_user_id -more\n"
                                                       "expect-text txt_input_user_id "
                                                       "saved-id-more\n"
                                                       "clear txt_input_user_id\n"
                                                       "expect-text txt_input_user_id\n"
                                                       "type txt_input_user_id demo\n"
                                                       "expect-text txt_input_user_id demo\n"
                                                       "clear bt_login\n"));
    // Status 2 marks a line that cannot work as written, here clear on a button; an expectation
    // that is not met in time ends with 1.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("script line 7: clear bt_login: bt_login is a button, not a text field"),
              std::string::npos)
        << run.err;
}

// The service screen with eight pending rows named "0" to "7": more than the list shows.
struct ServiceStage : LayoutStage {
    // The list pointer is looked up last, once the panel is shown and its rows are filled in. It
    // stays null if the node is missing or is no list, so the tests that read rows through it
    // assert it first.
    ServiceStage() {
        Root().GetChildByName("panel_login")->SetVisible(false);
        LayoutPreview preview(Root());
        preview.Show("panel_tolvex");
        preview.FillSample(8);
        preview.ShowList(0);
        list = dynamic_cast<engine::ListView*>(Root().FindNodeByName("list_request"));
    }
    // Owned by the stage's node tree; not to be used after the stage is gone.
    engine::ListView* list = nullptr;
};

TEST(ScriptFlowTest, ListsScrollUnderTheFingerAndStopAtTheirEnds) {
    {
        ServiceStage stage;
        ASSERT_TRUE(stage.list);
        // Row 0 at the top is shown, row 7 lies below the list's bottom edge.
        const Outcome found = RunCaptured(stage, std::string("wait-visible list_request/0 1\n"
                                                             "wait-hidden list_request/7 1\n"
                                                             "scroll-until-visible list_request/7 "
                                                             "list_request\n"
                                                             "wait-hidden list_request/0 1\n"));
        EXPECT_EQ(found.status, 0) << found.err;
        EXPECT_GT(stage.list->GetScrollOffset(), 0);
    }

    // A swipe moves the list by as far as the finger went; past an end it stops there.
    struct Case {
        const char* script;
        // No expected offset is negative, so -1 is free to stand for the end, whose value depends
        // on the layout and is read from the list after the run.
        float offset;  // -1: the end
    } cases[] = {
        {"swipe list_request up 100\n", 100},
        {"swipe list_request up 5000\n", -1},
        {"swipe list_request up 5000\nswipe list_request down 5000\n", 0},
        {"swipe list_request down\n", 0},
        {"swipe list_request up 300\nscroll-until-visible list_request/0 list_request up\n", 0},
    };
    // The directions differ in sense: swipe up moves the finger up and raises the offset, while
    // scroll-until-visible with up goes back towards the first row. In the last case the offset
    // goes to 300 and then back to 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new stage for each script, so an offset left by one case cannot carry over into the
        // next.
        ServiceStage swiped;
        const Outcome run = RunCaptured(swiped, std::string(c.script));
        EXPECT_EQ(run.status, 0) << run.err;
        // Half a unit of tolerance covers rounding in the finger's steps: a swipe of 100 may end
        // between 99.5 and 100.5.
        EXPECT_NEAR(swiped.list->GetScrollOffset(),
                    c.offset < 0 ? swiped.list->GetMaxScrollOffset() : c.offset, 0.5);
    }

    // The rows are named "0" to "7", so row 9 does not exist and the scrolling can end only by the
    // timeout.
    ServiceStage missing;
    // The swipes take their frames of the application's clock out of the timeout too.
    const Outcome back = RunCaptured(missing, std::string("timeout 1\n"
                                                          "scroll-until-visible list_request/9 "
                                                          "list_request\n"));
    EXPECT_EQ(back.status, 1);
    EXPECT_NE(back.err.find("script line 2: scroll-until-visible list_request/9 list_request: "
                            "found: no node 9 in list_request"),
              std::string::npos)
        << back.err;
    // It swiped to the end and stayed there, as a finger against the end of a list.
    EXPECT_EQ(missing.list->GetScrollOffset(), missing.list->GetMaxScrollOffset());
}

// A row half inside its list is in sight, but its centre may lie outside: a tap brings
// it wholly in first and then lands on it, any other touch there fails naming the clip,
// and scroll-until-visible ends only with the row wholly inside.
TEST(ScriptFlowTest, TouchesOnAHalfClippedRowRespectTheList) {
    struct Case {
        const char* script;
        int status;
        int taps;
        // An empty message is found in any output, so the passing cases go through the same check
        // as the failing one.
        const char* message;
    } cases[] = {
        {"tap list_request/0/bt_call\n", 0, 1, ""},
        {"hold list_request/0/bt_call 0.2\n", 1, 0,
         "hold list_request/0/bt_call 0.2: the touch at ("},
        {"scroll-until-visible list_request/0/bt_call list_request up\n", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ServiceStage stage;
        ASSERT_TRUE(stage.list);
        // The button of row 0, the first item. The pointer is taken before the script runs and
        // still serves afterwards, since scrolling moves the row without replacing it.
        engine::Node* call = stage.list->GetItems().front()->GetChildByName("bt_call");
        int taps = 0;
        dynamic_cast<engine::Widget*>(call)->AddTouchEventListener(
            [&taps](engine::Widget*, engine::TouchEventType type) {
                // Counts releases on the button alone; a cancelled touch is no tap.
                if (type == engine::TouchEventType::kEnded) ++taps;
            });
        // Swiped up until the button's centre is just above the list's top edge.
        const engine::Rect list = stage.list->GetWorldBoundingBox();
        const engine::Rect button = call->GetWorldBoundingBox();
        // World y grows upwards, so MaxY is the list's top edge. With the top at 1000, the centre
        // at 900 and a height of 80, the swipe is 100 + 20 = 120: the centre ends at 1020, outside
        // the list, and the lowest 20 of the button stay inside. The button is then in sight, but
        // a touch at its centre would miss the list.
        const float up = list.MaxY() - button.Center().y + button.size.height / 4;
        ASSERT_GT(up, 0);
        // The cast drops the fraction, which shortens the swipe by less than one unit.
        const Outcome run =
            RunCaptured(stage, "swipe list_request up " + std::to_string(static_cast<int>(up)) +
                                   "\n" + c.script);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(taps, c.taps);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A line that passed must leave the button wholly inside, with no clip cutting it, whether
        // it tapped or just scrolled. The hold does not scroll first, so its failure has to name
        // the list that clips the touch.
        if (c.status == 0) {
            EXPECT_EQ(desktop::CuttingClip(*call), nullptr);
        } else {
            EXPECT_NE(run.err.find("would land outside list_request"), std::string::npos);
        }
    }
}

// On the login screen the service screen is hidden: its texts hold what they hold, yet no
// expectation on them passes, and the failure says why.
TEST(ScriptFlowTest, ExpectationsOnANodeNeedItShown) {
    LayoutStage stage;
    // Read from the hidden node itself and then expected word for word, so the text cannot be the
    // reason for the failure; being hidden is.
    std::string money;
    ASSERT_TRUE(desktop::ShownText(*stage.Root().FindNodeByName("txt_money"), money));
    const Outcome run = RunCaptured(stage, "timeout 0.2\nexpect-text txt_money " + money + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("expect-text txt_money " + money +
                           ": found: hidden (panel_tolvex is "
                           "hidden)"),
              std::string::npos)
        << run.err;
}

// The busy spinner turns for as long as it is shown, so it never settles: expect-busy asks
// whether it is in sight, whatever its motion.
TEST(ScriptFlowTest, ExpectBusyTellsTheTurningSpinner) {
    // The last case puts wait-visible to the same turning spinner: it is in sight, yet the line
    // fails, because that command also waits for the node to settle. The two commands must not be
    // made to share one check.
    struct Case {
        bool spinning;
        const char* script;
        int status;
    } cases[] = {
        {true, "expect-busy yes\n", 0},
        {false, "expect-busy no\n", 0},
        {true, "timeout 0.2\nexpect-busy no\n", 1},
        {false, "timeout 0.2\nexpect-busy yes\n", 1},
        {true, "timeout 0.2\nwait-visible img_circle_progress\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        LayoutStage stage;
        engine::Node* panel = stage.Root().FindNodeByName("panel_circle_progress");
        engine::Node* spinner = stage.Root().FindNodeByName("img_circle_progress");
        // Both are set, since a visible spinner inside a hidden panel would still be out of sight.
        panel->SetVisible(c.spinning);
        spinner->SetVisible(c.spinning);
        // The endless action runs only in the spinning cases. It does not finish by itself, so
        // waiting longer would not bring the spinner to rest.
        if (c.spinning)
            spinner->RunAction(std::make_unique<engine::RepeatForever>(
                std::make_unique<engine::RotateBy>(1.0f, 360.0f)));
        const Outcome run = RunCaptured(stage, std::string(c.script));
        EXPECT_EQ(run.status, c.status) << run.err;
    }
}

TEST(ScriptFlowTest, AHoldRunsTheClockAndACancelledReleaseActsNot) {
    struct Case {
        const char* script;
        // Moves may come in between and are not listed, so the test does not depend on how many
        // frames a gesture takes.
        std::vector<engine::TouchEventType> seen;  // the first and the last
        // Seconds between press and release; -1 where the gesture is a cancelled tap and its
        // length does not matter.
        double held;
    } cases[] = {
        {"hold bt_login 2.5\n",
         {engine::TouchEventType::kBegan, engine::TouchEventType::kEnded},
         2.5},
        {"tap-cancel bt_login\n",
         {engine::TouchEventType::kBegan, engine::TouchEventType::kCanceled},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        LayoutStage stage;
        auto* login = dynamic_cast<engine::Widget*>(stage.Root().FindNodeByName("bt_login"));
        std::vector<engine::TouchEventType> seen;
        // Each event after the press overwrites released, so at the end it holds the time of the
        // last one, the release or the cancel.
        double began = -1, released = -1;
        login->AddTouchEventListener([&](engine::Widget*, engine::TouchEventType type) {
            seen.push_back(type);
            // The engine's clock, not the wall clock: the hold has to pass inside the application,
            // so that what counts time there sees it too.
            const double now = stage.Engine().GetTotalTime();
            (type == engine::TouchEventType::kBegan ? began : released) = now;
        });
        const Outcome run = RunCaptured(stage, std::string(c.script));
        EXPECT_EQ(run.status, 0) << run.err;
        // Stops the test before front and back are read from an empty list, and makes sure that
        // they are two different events.
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen.front(), c.seen.front());
        EXPECT_EQ(seen.back(), c.seen.back());
        // Neither ending may leave the button drawn as pressed.
        EXPECT_FALSE(login->IsHighlighted());
        if (c.held >= 0) {
            // For the hold of 2.5 seconds anything from 2.45 to 2.55 passes, which leaves room for
            // the frames the press and the release fall on.
            EXPECT_NEAR(released - began, c.held, 0.05);
        } else {  // the finger moved off the control before it let go
            EXPECT_NE(std::find(seen.begin(), seen.end(), engine::TouchEventType::kMoved),
                      seen.end());
        }
    }
}

// Script files in a folder of their own.
class SubScriptTest : public testing::Test {
protected:
    // Makes the folders in the name as well, so "flows/login.tvs" works at once. The stream is a
    // temporary that closes at the end of its statement, so the text is in the file before the
    // path is returned.
    std::string Write(const std::string& name, const std::string& text) {
        const auto file = m_dir.Path() / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
        return file.string();
    }
    // A load error is reported but does not stop the test; the script is then returned as the
    // loader left it.
    desktop::Script Load(const std::string& file) {
        desktop::Script script;
        std::string error;
        EXPECT_TRUE(desktop::LoadScript(file, script, error)) << error;
        return script;
    }
    // A folder for each test, so files of the same name in two tests do not meet.
    TempFolder m_dir;
};

TEST_F(SubScriptTest, ASubScriptRunsInPlaceWithItsVariablesAndItsFailureNamesBothLines) {
    // The last line expects the value with an x added, so it fails on purpose and the message can
    // be checked.
    Write("flows/_login.tvs",
          "type txt_input_user_id ${USER}\n"
          "timeout 0.2\n"
          "expect-text txt_input_user_id ${USER}x\n");
    Write("flows/_tap.tvs", "tap bt_login\n");
    // The nested loops run the tap file 2 × 2 = 4 times before the failing line. The paths in run
    // are relative to the folder of the file that holds them, not to the working directory.
    const std::string main = Write("flows/login.tvs",
                                   "repeat 2\n"
                                   "  repeat 2\n"
                                   "    run _tap.tvs\n"
                                   "  end\n"
                                   "end\n"
                                   "run ./_login.tvs USER=${TOLVEX_TEST_FLOW_USER}-1\n");
    ::setenv("TOLVEX_TEST_FLOW_USER", "demo", 1);
    // The variable exists during loading alone and is gone before the run, so the value handed to
    // the sub-script as USER has to be fixed by then: "demo" followed by "-1".
    desktop::Script script = Load(main);
    ::unsetenv("TOLVEX_TEST_FLOW_USER");
    LayoutStage stage;
    const Outcome run = RunCaptured(stage, std::move(script));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(stage.loginTaps, 4);
    const std::string folder = (m_dir.Path() / "flows").string();
    // The outer line is quoted as written, with its variable's name. The inner one is shown with
    // the value filled in, and that value is listed after it, so a reader can trace demo-1x back
    // to USER.
    EXPECT_NE(run.err.find(
                  "tolvex: " + folder +
                  "/login.tvs line 6: run ./_login.tvs USER=${TOLVEX_TEST_FLOW_USER}-1: " + folder +
                  "/_login.tvs line 3: expect-text txt_input_user_id demo-1x (${USER} = "
                  "\"demo-1\"): found: \"demo-1\""),
              std::string::npos)
        << run.err;
}

TEST_F(SubScriptTest, EveryFilesErrorsComeBeforeAnythingRuns) {
    Write("a.tvs", "run b.tvs\n");
    // The folder sub is not created, so the path has to be folded to a.tvs before the cycle can be
    // recognised.
    Write("b.tvs", "tap bt_login\nrun sub/../a.tvs\n");
    Write("bad.tvs", "tap bt_login\nrepeat 2\ntap bt_login\n");
    // bad.tvs has a fault of its own, but the error expected through this file is the unset
    // variable on the run line.
    Write("env.tvs", "run bad.tvs X=${TOLVEX_TEST_FLOW_UNSET}\n");
    // This file needs a control socket. The variable that names one is unset below, so that a
    // setting in the environment of the test run cannot let it load.
    Write("server.tvs", "tap bt_login\nserver set money 5\n");
    ::unsetenv("TOLVEX_TEST_FLOW_UNSET");
    ::unsetenv(desktop::kControlSocketVariable);
    const std::string dir = m_dir.Path().string();
    // Each main file is written while the table is built, so all the files are in place before the
    // first load.
    struct Case {
        std::string main;
        std::string error;
    } cases[] = {
        {Write("cycle.tvs", "run a.tvs\n"), dir + "/cycle.tvs line 1: run a.tvs: " + dir +
                                                "/a.tvs line 1: run b.tvs: " + dir +
                                                "/b.tvs line 2: run sub/../a.tvs: " + dir +
                                                "/a.tvs is already running (a cycle of run)"},
        {Write("self.tvs", "run self.tvs\n"),
         dir + "/self.tvs line 1: run self.tvs: " + dir + "/self.tvs is already running"},
        {Write("missing.tvs", "\nrun nowhere.tvs\n"),
         dir + "/missing.tvs line 2: run nowhere.tvs: " + dir +
             "/nowhere.tvs: cannot open: No such file or directory"},
        {Write("nested.tvs", "run bad.tvs\n"),
         dir + "/nested.tvs line 1: run bad.tvs: " + dir + "/bad.tvs line 2: repeat without end"},
        {Write("end.tvs", "end\n"), dir + "/end.tvs line 1: end without repeat"},
        {Write("unset.tvs", "run env.tvs\n"),
         dir + "/env.tvs line 1: run bad.tvs X=${TOLVEX_TEST_FLOW_UNSET}: "
               "${TOLVEX_TEST_FLOW_UNSET} is not set"},
        {Write("drive.tvs", "run server.tvs\n"),
         dir + "/server.tvs line 2: server set money 5: no development server to drive: "
               "TOLVEX_DEVSERVER_CONTROL names its control socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main);
        desktop::Script script;
        std::string error;
        // No stage exists in this test: the errors have to come out of loading alone, including
        // those two files down.
        EXPECT_FALSE(desktop::LoadScript(c.main, script, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(ServerControlTest, ServerLinesGoOverTheChannelAndARefusalFailsTheLine) {
    // Stands in for the server and refuses one line; its record of the lines received is compared
    // at the end.
    FakeControl control([](const std::string& line) {
        return line == "set money x" ? std::string("error: money must be a number")
                                     : std::string("ok");
    });
    // Parsed from a string, not loaded from a file, so the errors say "script line" and the socket
    // has to be handed over by hand below.
    desktop::Script script = desktop::ParseScript(
        "server set money ${TOLVEX_TEST_FLOW_MONEY}\n"
        "server add-request 01012345678 3\n"
        "server fault 0207 reply 9999& 2\n"
        "server clear-faults\n"
        "server set money x\n"
        "tap bt_login\n");
    ASSERT_TRUE(script.Ok()) << script.error;
    // Set before the run, as the server lines have no other way to find the channel here.
    script.controlSocket = control.Path();
    ::setenv("TOLVEX_TEST_FLOW_MONEY", "4321", 1);
    LayoutStage stage;
    // The variable was set after parsing, so 4321 reaches the server only if the line is filled in
    // when it runs.
    const Outcome run = RunCaptured(stage, std::move(script));
    ::unsetenv("TOLVEX_TEST_FLOW_MONEY");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("script line 5: server set money x: error: money must be a number"),
              std::string::npos)
        << run.err;
    // The tap comes after the refused line, so a count of zero shows that the run stopped there.
    EXPECT_EQ(stage.loginTaps, 0);
    // Lines arrive without the word server and otherwise unchanged, the "&" included. The refused
    // one is here as well, because it was the server that turned it down.
    EXPECT_EQ(control.Lines(), (std::vector<std::string>{
                                   "set money 4321", "add-request 01012345678 3",
                                   "fault 0207 reply 9999& 2", "clear-faults", "set money x"}));
}

// A reply's value kept for later lines (server ... as KEY), and repeat's rounds counted
// (repeat N as I): both as ${NAME}, and shown beside the value when a line fails.
TEST(ServerControlTest, CapturedValuesAndRoundsAreVariables) {
    int next = 1003;
    FakeControl control([&next](const std::string& line) {
        // Counts up before it answers, so the first request gets K1004 and the second K1005. What
        // follows "ok " is the value that "as KEY" keeps.
        return line.starts_with("add-request") ? "ok K" + std::to_string(++next)
                                               : std::string("ok");
    });
    desktop::Script script = desktop::ParseScript(
        "repeat 2 as I\n"
        "server add-request 0101234567${I} ${I} as KEY\n"
        "server complete ${KEY}\n"
        "end\n"
        "timeout 0.2\n"
        "expect-text txt_input_user_id ${KEY}\n");
    ASSERT_TRUE(script.Ok()) << script.error;
    script.controlSocket = control.Path();
    LayoutStage stage;
    const Outcome run = RunCaptured(stage, std::move(script));
    // The field is empty, so the last line fails by design: the failure message is where the kept
    // value can be read.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(control.Lines(),
              (std::vector<std::string>{"add-request 01012345671 1", "complete K1004",
                                        "add-request 01012345672 2", "complete K1005"}));
    EXPECT_NE(run.err.find("script line 6: expect-text txt_input_user_id K1005 (${KEY} = "
                           "\"K1005\"): found: \"\""),
              std::string::npos)
        << run.err;
}

// Several of a name: NAME[INDEX] takes one; inside=PANEL narrows a name or a text to what
// lies below PANEL; text~=REGEX matches part of what a node shows.
TEST(ScriptFlowTest, SelectorsNarrowANameOrAText) {
    // Indexes start at 0, so with three nodes bt_ok[3] is one too far. A regex may match just the
    // end of a text, while expect-text still compares the whole of it. A missing panel after
    // inside= ends with status 2, unlike a hidden one, which is waited for and ends with 1.
    const ScriptCase cases[] = {
        // The first of the three is the advertisement's, hidden on the login screen.
        {"timeout 0.2\nexpect-text bt_ok[0] 확인\n", 1, "found: hidden (panel_ads is hidden)"},
        {"timeout 0.2\nwait-visible bt_ok[3]\n", 1, "found: no node bt_ok[3] in the scene: 3 of"},
        {"timeout 0.2\nwait-visible bt_ok inside=panel_notice\n", 1,
         "found: panel_notice is hidden"},
        {"wait-visible bt_login inside=panel_login\n"
         "expect-text text~=운영\\s콘솔$ 음성 홍보 콜 서비스 운영 콘솔\n",
         0, ""},
        {"timeout 0.2\nwait-visible text~=^없는\n", 1,
         "found: no shown node shows a text matching /^없는/"},
        {"tap bt_ok inside=panel_nowhere\n", 2, "no node named panel_nowhere in the scene"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.script);
        LayoutStage stage;
        ExpectEnd(stage, c);
    }
}

TEST(ServerControlTest, ExpectRequestMatchesEachRequestOnceInOrder) {
    // Three requests of 0207 arrived; the first holds a line break, escaped on the channel.
    FakeControl control([](const std::string& line) -> std::string {
        // The channel has two questions: how many requests of a code have come, and the text of
        // one by its index from 0. An index past the count falls through to the error.
        if (line == "requests 0207") return "ok 3";
        if (line == "requests 0101") return "ok 0";
        if (line == "request 0207 0") return "ok 0207&A\\n&0\\x26";
        if (line == "request 0207 1") return "ok 0207&B&1";
        if (line == "request 0207 2") return "ok 0207&C&1";
        return "error: no such request";
    });
    {
        // Request 0 holds no "&1", so the first line takes request 1 and the same line again has
        // to go on to request 2. If a match did not use its request up, the second line would pass
        // on request 1 again.
        desktop::Script script = desktop::ParseScript(
            "expect-request 0207 &1\n"
            "expect-request 0207 &1\n"
            "timeout 0.3\n"
            "expect-request 0101\n");
        script.controlSocket = control.Path();
        LayoutStage stage;
        const Outcome run = RunCaptured(stage, std::move(script));
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("script line 4: expect-request 0101: found: no new request 0101"),
                  std::string::npos)
            << run.err;
        // Each request fetched once, however often the count was asked.
        const std::vector<std::string> lines = control.Lines();
        // The count is asked again while a line waits; the text of a request already read must
        // come from memory.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "request 0207 1"), 1);
    }

    // A new run starts with no request used. Request 0 matches once its line break and the \x26,
    // an "&", are unescaped. It is the one with an A, so the next line finds nothing and reports
    // the two left over, B and C.
    desktop::Script again = desktop::ParseScript(
        "expect-request 0207 A\\n&0&\n"
        "timeout 0.3\n"
        "expect-request 0207 A\n");
    again.controlSocket = control.Path();
    LayoutStage fresh;
    const Outcome second = RunCaptured(fresh, std::move(again));
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("script line 3: expect-request 0207 A: found: 2 new requests 0207, "
                              "the last \"0207&C&1\""),
              std::string::npos)
        << second.err;
}

TEST(ServerControlTest, RequestTextsAreUnescapedAsTheServerEscapesThem) {
    using namespace std::string_literals;
    // The s suffix keeps the zero byte inside the string: "&\x7f\0z"s is four characters, where a
    // plain literal would end before the zero. In "\\\\n" the doubled backslash is read first,
    // which leaves a backslash and an n, not a line break. The last case has an unknown letter, a
    // single hex digit and a backslash with nothing after it.
    const std::pair<std::string, std::string> cases[] = {
        {"a\\nb\\rc\\td", "a\nb\rc\td"},
        {"\\x26\\x7F\\x00z", "&\x7f\0z"s},
        {"back\\\\slash\\\\n", "back\\slash\\n"},
        // Not escapes the server writes: kept as they came.
        {"odd \\q \\x4 \\", "odd \\q \\x4 \\"},
    };
    for (const auto& [escaped, text] : cases) {
        SCOPED_TRACE(escaped);
        EXPECT_EQ(desktop::UnescapeRequestText(escaped), text);
    }
}

}  // namespace
