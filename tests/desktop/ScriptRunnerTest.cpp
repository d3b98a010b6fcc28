// Scripts driving the shipped layout in the headless loop: taps and typing through the
// touch dispatcher, screenshots and dumps, the host's requests matched in order, the
// engine's clock advanced at once, and failures and script errors that name their line.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "platform/engine/actions/MoveTo.h"
#include "platform/engine/scene/Text.h"
#include "platform/engine/scene/TextField.h"
#include "tests/desktop/LayoutStage.h"
#include "tests/engine/TempFolder.h"
#include "tests/support/FileText.h"
#include "tests/support/ParsedJson.h"

namespace {

using desktop::HostEvent;

// The name has to belong to a TextField in the stage, since the cast's result is used unchecked.
// GetString gives the real text even where the field shows bullets, so a password can be compared
// in the clear.
std::string TextOf(LayoutStage& stage, const char* name) {
    return dynamic_cast<engine::TextField*>(stage.Root().FindNodeByName(name))->GetString();
}

TEST(ScriptRunnerTest, LogsInByTapsAndTypingAndWritesWhatItSees) {
    TempFolder dir;
    // The test never makes the shots folder, so the screenshot command has to create the missing
    // parent folder itself.
    const std::string shot = (dir.Path() / "shots/login.png").string();
    const std::string tree = (dir.Path() / "tree.json").string();
    LayoutStage stage;
    // The eleven characters of tolvex-demo are shown as eleven bullets, and expect-text compares
    // with what is shown, not with what was typed.
    const Outcome run = RunCaptured(stage,
                                    "wait-visible bt_login\n"
                                    "type txt_input_user_id demo\n"
                                    "expect-text txt_input_user_id demo\n"
                                    "type txt_input_pw tolvex-demo\n"
                                    "expect-text txt_input_pw •••••••••••\n"
                                    "tap check_save_pw\n"
                                    "tap bt_login\n"
                                    "expect-bright bt_login yes\n"
                                    "screenshot " +
                                        shot + "\n" + "dump " + tree + "\n" +
                                        "background\n"
                                        "foreground\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TextOf(stage, "txt_input_user_id"), "demo");
    EXPECT_EQ(TextOf(stage, "txt_input_pw"), "tolvex-demo");
    // Only the tap on bt_login counts here: the one on check_save_pw and the two that type text
    // must not reach the login action.
    EXPECT_EQ(stage.loginTaps, 1);
    EXPECT_EQ(stage.app.backgroundCalls, 1);
    EXPECT_EQ(stage.app.foregroundCalls, 1);

    // Cairo returns a surface object even when the file is missing or damaged and reports the
    // error in its status, so the status is checked before the size or the pixels are read.
    cairo_surface_t* png = cairo_image_surface_create_from_png(shot.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 540);
    EXPECT_EQ(cairo_image_surface_get_height(png), 960);
    const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png));
    // At 32 bits a pixel a row takes 540 * 4 = 2160 bytes and needs no padding, so the image can
    // be read as one run of 540 * 960 values.
    std::set<uint32_t> colours(pixels, pixels + 540 * 960);
    EXPECT_GT(colours.size(), 50u) << "a blank screenshot";
    // The pixels pointer leads into the surface's own memory, so the surface may go only after the
    // colours have been copied into the set.
    cairo_surface_destroy(png);

    const std::string text = ReadFileText(tree);
    // The raw text is searched, not one field of the parsed tree, so the password would be noticed
    // under any key.
    EXPECT_EQ(text.find("tolvex-demo"), std::string::npos) << "the password leaked";
    const auto json = ParsedJson(text, tree);
    EXPECT_EQ(json["kind"], "scene");
    // Dumping the parsed tree again gives compact JSON without spaces, so the searches below hold
    // however the file itself is indented.
    const std::string dumped = json.dump();
    EXPECT_NE(dumped.find(R"("name":"bt_login")"), std::string::npos);
    EXPECT_NE(dumped.find(R"("text":"•••••••••••")"), std::string::npos);
    EXPECT_NE(dumped.find(R"("kind":"textfield")"), std::string::npos);
}

// The files a script may write, and how each begins.
struct WrittenFile {
    const char* command;
    const char* name;
    // Compared with the file's first bytes only, which tells a written file from an empty or
    // foreign one without fixing its whole content.
    const char* head;
};
// In the first head the hex escape ends after 89 because P is no hex digit; those four bytes open
// every PNG file.
constexpr WrittenFile kWrittenFiles[] = {
    {"screenshot", "out.png", "\x89PNG"},
    {"dump", "out.json", "{"},
};

TEST(ScriptRunnerTest, AWrittenFileReplacesALinkAtItsPlaceAndLeavesItsTargetAlone) {
    for (const WrittenFile& w : kWrittenFiles) {
        SCOPED_TRACE(w.command);
        TempFolder dir;
        const auto victim = dir.Path() / "elsewhere.txt";
        const auto target = dir.Path() / w.name;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the script runs.
        std::ofstream(victim) << "keep";
        std::filesystem::create_symlink(victim, target);
        LayoutStage stage;
        const Outcome run = RunCaptured(stage, std::string(w.command) + " " + target.string());
        EXPECT_EQ(run.status, 0) << run.err;
        // A write that simply opened the target's path would follow the link and change this file.
        // Cutting the text to 40 characters keeps a failure message short if a whole picture
        // landed here.
        EXPECT_EQ(ReadFileText(victim).substr(0, 40), "keep");
        // is_symlink looks at the entry itself, while the read below would follow a link; both
        // checks are needed to show that a regular file has taken the link's place.
        EXPECT_FALSE(std::filesystem::is_symlink(target));
        EXPECT_TRUE(ReadFileText(target).starts_with(w.head));
    }
}

// A file size limit stands in for a full disk: writes beyond it fail (EFBIG).
void LimitFileSize(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. By default, passing it raises SIGXFSZ, which ends the
    // process; with the signal ignored, the write call returns the error and the script can report
    // it.
    const rlimit limit{bytes, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(ScriptRunnerTest, AWriteThatFailsOnAFullDiskLeavesTheFileAsItWas) {
    for (const WrittenFile& w : kWrittenFiles) {
        // Both starting states matter: an old file must keep its content, and where there was
        // none, none may appear.
        for (const bool existed : {true, false}) {
            SCOPED_TRACE(std::string(w.command) + (existed ? " over a file" : " of a new file"));
            TempFolder dir;
            const auto target = dir.Path() / w.name;
            if (existed) std::ofstream(target) << "old";
            // In a child, so that the limit ends with it.
            EXPECT_EXIT(
                {
                    LimitFileSize(200);
                    // The stage goes before the exit, and its report folder with it.
                    const int status = [&] {
                        // std::_Exit runs no destructors, so the stage lives in a lambda and is
                        // destroyed when that returns its status.
                        LayoutStage stage;
                        // The expected status is 1, a command that failed while running. The
                        // pattern is matched against the child's standard error, where "File too
                        // large" is the system's text for EFBIG.
                        return stage.RunScript(std::string(w.command) + " " + target.string());
                    }();
                    std::_Exit(status);
                },
                testing::ExitedWithCode(1), "script line 1: .*: File too large");
            if (existed) {
                // The old content survives only if the new one is completed elsewhere before it
                // takes this name; opening the target for writing would have emptied it at once.
                EXPECT_EQ(ReadFileText(target).substr(0, 40), "old");
            }
            // Nothing else stays behind: no partial file, no temporary one.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                                    std::filesystem::directory_iterator()),
                      existed ? 1 : 0);
        }
    }
}

TEST(ScriptRunnerTest, FailuresAndScriptErrorsNameTheLine) {
    // Status 1 is a command that ran and failed, and its message says what was found. Status 2 is
    // a script error, such as a misspelt name, a name that fits three nodes or a command that does
    // not suit its node. K1234/bt_call is absent too, yet it is waited for and ends with 1. A wait
    // may carry its own limit, like the 0.2 after bt_ok; otherwise the timeout line sets it.
    const ScriptCase cases[] = {
        {"timeout 0.2\nexpect-text txt_input_user_id nobody\n", 1,
         "script line 2: expect-text txt_input_user_id nobody: found: \"\"; screenshot "},
        {"timeout 0.2\nexpect-bright bt_login no\n", 1,
         "script line 2: expect-bright bt_login no: found: bright; screenshot "},
        {"wait-visible panel_notice/bt_ok 0.2\n", 1,
         "script line 1: wait-visible panel_notice/bt_ok 0.2: found: panel_notice is hidden; "
         "screenshot "},
        {"timeout 0.2\ntap panel_popup_exit/#0/#700\n", 1,
         "script line 2: tap panel_popup_exit/#0/#700: found: "},
        {"wait-hidden bt_login 0.2\n", 1,
         "script line 1: wait-hidden bt_login 0.2: found: shown at"},
        {"timeout 0.2\nexpect-toast 안녕\n", 1,
         "script line 2: expect-toast 안녕: found: no toast that matches since the last action "
         "began; none was posted; screenshot "},
        {"timeout 0.1\nwait-visible K1234/bt_call\n", 1,
         "script line 2: wait-visible K1234/bt_call: found: no node K1234 in the scene; "
         "screenshot "},
        {"tap bt_login\ntap bt_ok\n", 2,
         "script line 2: tap bt_ok: 3 nodes bt_ok in the scene: panel_ads/bt_ok, "
         "panel_notice/bt_ok, panel_popup_msg/bt_ok\n"},
        {"tap bt_login\nwait-visible bt_logn\n", 2,
         "script line 2: wait-visible bt_logn: no node named bt_logn in the scene (did you mean "
         "bt_login?)\n"},
        {"tap bt_login\nexpect-text bt_nothing x\n", 2,
         "script line 2: expect-text bt_nothing x: no node named bt_nothing in the scene\n"},
        {"timeout 1\nexpect-text panel_login x\n", 2,
         "script line 2: expect-text panel_login x: panel_login is a panel without text\n"},
        {"type bt_login hello\n", 2,
         "script line 1: type bt_login hello: bt_login is a button, not a text field\n"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.script);
        // A new stage for each case keeps the taps and the scene's state of one script out of the
        // next.
        LayoutStage stage;
        ExpectEnd(stage, c);
        // Errors found ahead stop the script before its first line runs.
        if (c.status == 2 && std::string(c.script).starts_with("tap bt_login\n")) {
            EXPECT_EQ(stage.loginTaps, 0);
        }
    }
}

// A damaged reply's field, or a row named after a damaged key, is not UTF-8: the dump
// writes the replacement character and the script goes on.
TEST(ScriptRunnerTest, DumpsBytesThatAreNotUtf8AsTheReplacementCharacter) {
    TempFolder dir;
    const std::string tree = (dir.Path() / "tree.json").string();
    LayoutStage stage;
    // The literal is split after \xFF because a hex escape takes all the hex digits that follow
    // it, and 50000 would become part of it. The byte FF occurs nowhere in valid UTF-8.
    dynamic_cast<engine::Text*>(stage.Root().FindNodeByName("txt_money"))
        ->SetString(
            "12\xFF"
            "50000");
    // C3 opens a two-byte character, and the name ends before its second byte, as when a text is
    // cut in the middle of a letter.
    stage.Root().FindNodeByName("txt_refresh_time")->SetName("K10\xC3");
    const Outcome run = RunCaptured(stage, "dump " + tree + "\nexpect-bright bt_login yes\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // The JSON library refuses invalid UTF-8 both when it parses and when it dumps, so the bytes
    // must have been replaced before the file was written.
    const std::string dumped = ParsedJson(ReadFileText(tree), tree).dump();
    EXPECT_NE(dumped.find(R"("text":"12�50000")"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find(R"("name":"K10�")"), std::string::npos) << dumped;
}

// Whatever a command throws (here the application's own code run by an advance) ends the
// script as a failure at that command's line, never as a crash of the run.
TEST(ScriptRunnerTest, AnExceptionInACommandFailsAtItsLine) {
    LayoutStage stage;
    stage.Root().ScheduleOnce(
        "throws", [](float) { throw std::runtime_error("the clock broke"); }, 1);
    const Outcome run = RunCaptured(stage, "expect-bright bt_login yes\nadvance 2\ntap bt_login\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("script line 2: advance 2: the clock broke; screenshot "),
              std::string::npos)
        << run.err;
    EXPECT_EQ(stage.loginTaps, 0);
}

TEST(ScriptRunnerTest, TapsGoToWhatLiesAboveTheNode) {
    LayoutStage stage;
    // Once shown, this panel lies over the login controls and takes the touches meant for them.
    stage.Root().GetChildByName("panel_no_touch")->SetVisible(true);
    const Outcome run = RunCaptured(stage,
                                    "tap bt_login\n"
                                    "type txt_input_user_id demo\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("script line 2: type txt_input_user_id demo: the tap went to "
                           "panel_no_touch"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(stage.loginTaps, 0);
    EXPECT_EQ(TextOf(stage, "txt_input_user_id"), "");
}

TEST(ScriptRunnerTest, TypingKeepsTheFieldsLimit) {
    LayoutStage stage;
    const std::string paste(10000, 'x');
    // Text beyond the field's limit is cut without failing the command, so the status is 0
    // although most of the 10000 characters are dropped.
    EXPECT_EQ(stage.RunScript("type txt_input_user_id " + paste + "\ntype txt_input_pw 한글" +
                              paste + "\n"),
              0);
    EXPECT_EQ(TextOf(stage, "txt_input_user_id"), std::string(32, 'x'));
    // The limit of 32 counts characters, not bytes: two Korean letters and 30 x make 32, though
    // the letters alone take 6 bytes in UTF-8.
    EXPECT_EQ(TextOf(stage, "txt_input_pw"), "한글" + std::string(30, 'x'));
}

TEST(ScriptRunnerTest, MatchesTheHostsRequestsInOrderAndTheCallComesBack) {
    LayoutStage stage;
    std::thread host([&] {
        // As the watcher and the UI thread would, while the script already waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stage.events.Add({HostEvent::Kind::kToast, {"안녕"}});
        // A notification carries several texts, and a match on one of them is enough: the script
        // finds this one by its first text and the next one by its third, 경과시간(15)분.
        stage.events.Add({HostEvent::Kind::kNotification,
                          {"음성홍보 통화요청 3건", "음성홍보 통화요청 3건", "경과시간(12)분"}});
        stage.events.Add({HostEvent::Kind::kNotification,
                          {"음성홍보 통화요청 4건", "음성홍보 통화요청 4건", "경과시간(15)분"}});
        stage.events.Add({HostEvent::Kind::kCall, {"01012345678"}});
    });
    const Outcome run =
        RunCaptured(stage,
                    "expect-toast 안녕\n"
                    "expect-noti 음성홍보 통화요청 3건\n"
                    "expect-noti 경과시간(15)분\n"
                    "expect-call 01012345678\n"
                    // The tap waits until the dialer has given the application back.
                    "tap bt_login\n"
                    "timeout 0.3\n"
                    "expect-toast 안녕\n");
    // The thread holds a reference to the stage, so it has to end before the stage does.
    host.join();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("script line 7: expect-toast 안녕: found: no toast that matches since "
                           "the last action began; posted: \"안녕\" at "),
              std::string::npos)
        << run.err;
    // The script has no background or foreground line: the call alone sends the application away
    // and brings it back, once each.
    EXPECT_EQ(stage.app.backgroundCalls, 1);
    EXPECT_EQ(stage.app.foregroundCalls, 1);
    EXPECT_EQ(stage.loginTaps, 1);
}

// A notification posted long before (the call-back's) does not pass for the one the last
// action brings (the watcher's notice on going to the background); --any takes it.
TEST(ScriptRunnerTest, EventsCountFromTheLastActionUnlessAny) {
    const ScriptCase cases[] = {
        {"timeout 0.3\nbackground\nforeground\nexpect-noti 통화요청\n", 1,
         "script line 4: expect-noti 통화요청: found: no notification that matches since the last "
         "action began; posted: \"통화요청\" | \"a\" | \"b\" at 0.0 s (before the last action)"},
        {"timeout 0.3\nbackground\nforeground\nexpect-noti --any 통화요청\n", 0, ""},
        {"timeout 0.3\nexpect-call 01012345678\n", 1,
         "found: no call that matches since the last action began; posted: \"0212345678\" at "},
        {"timeout 0.3\nexpect-call 0212345678\nexpect-call --any 0212345678\n", 1,
         "(matched already)"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.script);
        LayoutStage stage;
        // Both events are posted before the script starts, which is why the first message gives
        // their time as 0.0 s.
        stage.events.Add({HostEvent::Kind::kNotification, {"통화요청", "a", "b"}});
        stage.events.Add({HostEvent::Kind::kCall, {"0212345678"}});
        ExpectEnd(stage, c);
    }
}

// if visible ... else ... end takes one way by what is shown at that moment; retry ... end
// runs its lines again from the first after a failure, up to its attempts; both nest with
// repeat.
TEST(ScriptRunnerTest, IfAndRetryBlocks) {
    struct Case {
        const char* script;
        int status;
        // The login taps show which way was taken and how often. In the third case panel_ads is
        // hidden, so the inner quit is skipped and repeat 2 gives 2 taps; in the fourth each of
        // the 3 attempts taps once before it fails, giving 3.
        int taps;
        const char* message;
    } cases[] = {
        {"if visible panel_notice/bt_ok\ntap panel_notice/bt_ok\nelse\ntap bt_login\nend\n", 0, 1,
         ""},
        {"if visible bt_login\ntap bt_login\nelse\nquit\nend\ntap bt_login\n", 0, 2, ""},
        {"repeat 2\nif visible bt_login\ntap bt_login\nif visible panel_ads\nquit\nend\nend\n"
         "end\n",
         0, 2, ""},
        {"timeout 0.2\nretry 3\ntap bt_login\nexpect-text txt_input_user_id x\nend\n", 1, 3,
         "script line 4: expect-text txt_input_user_id x: found: \"\"; again from line 2, attempt "
         "3 "
         "of 3"},
        {"timeout 0.1\nretry 3\nadvance 1\nexpect-text txt_input_user_id later\nend\n"
         "tap bt_login\n",
         0, 1, "again from line 2, attempt 2 of 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        LayoutStage stage;
        // Set after 1.5 s of the engine's clock (pending, it keeps taps waiting).
        auto* field =
            dynamic_cast<engine::TextField*>(stage.Root().FindNodeByName("txt_input_user_id"));
        // Only the last script needs this. Its first attempt advances to about 1 s and finds the
        // field still empty; the second goes on to about 2 s, past 1.5 s, and succeeds, as the
        // clock is not set back between attempts.
        if (std::string(c.script).find("later") != std::string::npos)
            field->ScheduleOnce(
                "later", [field](float) { field->SetString("later"); }, 1.5f);
        const Outcome run = RunCaptured(stage, c.script);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(stage.loginTaps, c.taps);
        // The note on a new attempt goes to standard error even when the script succeeds in the
        // end, as in the last case with status 0.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST(ScriptRunnerTest, AdvanceStepsTheEngineClockAtOnce) {
    LayoutStage stage;
    auto* field =
        dynamic_cast<engine::TextField*>(stage.Root().FindNodeByName("txt_input_user_id"));
    // Due after 30 s of the engine's clock, so the text can appear within the script's 2 s timeout
    // only if advance really moves that clock.
    field->ScheduleOnce(
        "later", [field](float) { field->SetString("later"); }, 30);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(stage.RunScript("timeout 2\nadvance 30\nexpect-text txt_input_user_id later\n"), 0);
    // The bound is on real time: 30 s of the engine's clock have to pass in under 10 s, which
    // waiting them out could not do.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_GE(stage.Engine().GetTotalTime(), 30.0);
}

TEST(ScriptRunnerTest, TheApplicationsOwnEnd) {
    // Once the application has ended, expect-exit holds however often it is asked, while other
    // commands fail as not reached. That goes for a wait under way when the end comes (0.2 s into
    // a limit of 5 s) as well as for a line that starts after it.
    const ScriptCase cases[] = {
        {"expect-exit\n", 0, ""},
        {"expect-exit\nexpect-exit\n", 0, ""},
        {"wait-hidden bt_login 5\ntap bt_login\n", 1,
         "script line 1: wait-hidden bt_login 5: not reached: the application ended"},
        {"expect-exit\ntap bt_login\n", 1,
         "script line 2: tap bt_login: not reached: the application ended"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.script);
        // An ended engine is of no use to the next case, so each one builds its own stage.
        LayoutStage stage;
        // The exit popup's path: a frame's callback asks the engine to end.
        stage.Root().ScheduleOnce(
            "end", [&stage](float) { stage.Engine().RequestEnd(); }, 0.2f);
        ExpectEnd(stage, c);
    }
}

}  // namespace

namespace {

TEST(ScriptRunnerTest, TypedTextTakesTheEnvironmentSoScriptsHoldNoPassword) {
    ::setenv("TOLVEX_TEST_TYPED", "s3cr3t-pw", 1);
    ::unsetenv("TOLVEX_TEST_UNSET");
    {
        // The block destroys this stage before the second one below is built.
        LayoutStage stage;
        // The variable stands between two letters, so the value must be put in place within the
        // word: a, s3cr3t-pw and b give as3cr3t-pwb.
        const Outcome run = RunCaptured(stage, "type txt_input_pw a${TOLVEX_TEST_TYPED}b\n");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(TextOf(stage, "txt_input_pw"), "as3cr3t-pwb");
    }
    LayoutStage stage;
    const Outcome run = RunCaptured(stage, "type txt_input_user_id ${TOLVEX_TEST_UNSET}\n");
    // An unset variable is a script error (2), not an empty text, so a forgotten password cannot
    // pass as one typed empty.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("line 1"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("${TOLVEX_TEST_UNSET} is not set"), std::string::npos) << run.err;
    EXPECT_EQ(TextOf(stage, "txt_input_user_id"), "");
    ::unsetenv("TOLVEX_TEST_TYPED");
}

TEST(ScriptRunnerTest, WaitHiddenWaitsForAPanelSlidingOutToArrive) {
    LayoutStage stage;
    engine::Node* login = stage.Root().FindNodeByName("panel_login");
    // The move takes 0.75 s, so the panel is still on its way when the script starts to wait.
    login->RunAction(std::make_unique<engine::MoveTo>(0.75f, engine::Vec2{-1080, 0}));
    const Outcome run = RunCaptured(stage, "wait-hidden panel_login\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // The position has to equal the move's target exactly; a wait that ended during the slide
    // would leave the panel at some x before -1080.
    EXPECT_EQ(login->GetPosition(), (engine::Vec2{-1080, 0}));
}

}  // namespace
