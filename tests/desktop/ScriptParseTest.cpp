// The script language: every command's accepted forms, and the first error with its line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/desktop/script/Script.h"

namespace {

using desktop::ParseScript;
using desktop::ScriptOp;

TEST(ScriptParseTest, ReadsEveryCommandWithItsArguments) {
    const auto good = ParseScript(
        "# start-up\n"
        "\n"
        "  wait-visible bt_login\r\n"
        "wait-hidden panel_popup_exit/#0/#700 2.5\n"
        "tap panel_notice/bt_ok\n"
        "type txt_input_user_id  demo user \n"
        "advance 9\n"
        "background\n"
        "foreground\n"
        "screenshot out/service.png\n"
        "dump out/tree.json\n"
        "expect-text txt_msg 네트워크\\n다시\n"
        "expect-text txt_input_user_id\n"
        "expect-bright bt_service_stop no\n"
        "expect-toast 음성홍보시스템이 백그라운드로 동작중입니다.\n"
        "expect-noti 음성홍보 통화요청 3건\n"
        "expect-call 01012345678\n"
        "expect-exit\n"
        "timeout 0\n"
        "quit");
    ASSERT_TRUE(good.Ok()) << good.nErrorLine << ": " << good.strError;
    const auto& c = good.vtCommands;
    ASSERT_EQ(c.size(), 18u);
    EXPECT_EQ(c[0].op, ScriptOp::kWaitVisible);
    EXPECT_EQ(c[0].nLine, 3);
    EXPECT_EQ(c[0].strSource, "wait-visible bt_login");
    EXPECT_EQ(c[0].fSeconds, -1);
    EXPECT_EQ(c[1].op, ScriptOp::kWaitHidden);
    ASSERT_EQ(c[1].path.vtSteps.size(), 3u);
    EXPECT_EQ(c[1].path.vtSteps[0].strName, "panel_popup_exit");
    EXPECT_TRUE(c[1].path.vtSteps[2].bTag);
    EXPECT_EQ(c[1].path.vtSteps[2].nTag, 700);
    EXPECT_EQ(c[1].fSeconds, 2.5);
    EXPECT_EQ(c[2].path.strText, "panel_notice/bt_ok");
    EXPECT_EQ(c[3].op, ScriptOp::kType);
    EXPECT_EQ(c[3].strText, "demo user");
    EXPECT_EQ(c[4].fSeconds, 9);
    EXPECT_EQ(c[7].op, ScriptOp::kScreenshot);
    EXPECT_EQ(c[7].strText, "out/service.png");
    EXPECT_EQ(c[8].op, ScriptOp::kDump);
    EXPECT_EQ(c[9].strText, "네트워크\n다시");
    EXPECT_EQ(c[10].strText, "");
    EXPECT_FALSE(c[11].bYes);
    EXPECT_EQ(c[12].strText, "음성홍보시스템이 백그라운드로 동작중입니다.");
    EXPECT_EQ(c[14].op, ScriptOp::kExpectCall);
    EXPECT_EQ(c[15].op, ScriptOp::kExpectExit);
    EXPECT_EQ(c[16].fSeconds, 0);
    EXPECT_EQ(c.back().op, ScriptOp::kQuit);
}

TEST(ScriptParseTest, TheFirstErrorNamesItsLine) {
    struct Case {
        std::string_view text;
        int line;
        const char* error;
    } cases[] = {
        {"tap bt_login\nclick bt_login\n", 2, "unknown command \"click\""},
        {"wait-visible\n", 1, "wait-visible expects NODE"},
        {"wait-visible bt_login soon\n", 1,
         "wait-visible expects NODE [SECONDS], SECONDS a number >= 0"},
        {"wait-hidden bt_login -1\n", 1,
         "wait-hidden expects NODE [SECONDS], SECONDS a number >= 0"},
        {"tap bt_login now\n", 1, "tap expects only NODE"},
        {"tap panel_notice//bt_ok\n", 1, "tap empty step in node path \"panel_notice//bt_ok\""},
        {"tap panel_exit/#x\n", 1, "tap bad tag \"#x\" in node path \"panel_exit/#x\""},
        {"tap panel_exit/#\n", 1, "tap bad tag \"#\" in node path \"panel_exit/#\""},
        {"tap /bt_ok\n", 1, "tap empty step in node path \"/bt_ok\""},
        {"advance\n", 1, "advance expects SECONDS, a number >= 0"},
        {"advance nan\n", 1, "advance expects SECONDS, a number >= 0"},
        {"advance 1e9\n", 1, "advance expects SECONDS, a number >= 0"},
        {"timeout 10s\n", 1, "timeout expects SECONDS, a number >= 0"},
        {"background now\n", 1, "background takes no arguments"},
        {"screenshot shot.jpg\n", 1, "screenshot expects one FILE ending in .png"},
        {"screenshot .png\n", 1, "screenshot expects one FILE ending in .png"},
        {"dump tree.png\n", 1, "dump expects one FILE ending in .json"},
        {"expect-bright bt_login maybe\n", 1, "expect-bright expects NODE yes|no"},
        {"expect-toast\n", 1, "expect-toast expects TEXT"},
        {"# fine\n\nexpect-call\n", 3, "expect-call expects TEXT"},
        {"screenshot out/a b.png\n", 1, "screenshot expects one FILE ending in .png"},
        {std::string_view("tap bt\0x\n", 9), 1, "a zero byte in the line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const auto script = ParseScript(c.text);
        EXPECT_EQ(script.nErrorLine, c.line);
        EXPECT_EQ(script.strError, c.error);
        EXPECT_TRUE(script.vtCommands.size() < static_cast<size_t>(c.line));
    }
}

TEST(ScriptParseTest, EmptyAndCommentOnlyScriptsHaveNoCommands) {
    for (const char* text : {"", "\n\n", "# only\n   # comments\n", "\t\r\n"}) {
        const auto script = ParseScript(text);
        EXPECT_TRUE(script.Ok()) << text;
        EXPECT_TRUE(script.vtCommands.empty()) << text;
    }
}

TEST(ScriptParseTest, ReadsTheFlowCommands) {
    const auto script = ParseScript(
        "tap text=확인\n"
        "type text=\"아이디 입력\" demo user\n"
        "expect-text text=\"say \\\"hi\\\"\" x\n"
        "swipe list_request up\n"
        "swipe list_request left 120.5\n"
        "scroll-until-visible K1003/bt_call list_request\n"
        "scroll-until-visible text=\"010-1234-5678\" list_request up\n"
        "hold bt_login 1.5\n"
        "tap-cancel bt_login\n"
        "clear txt_input_user_id\n"
        "server set money 4321\n"
        "server fault 0207 delay 500 2\n"
        "expect-request 0207 &1&\n"
        "expect-request 0101\n"
        "run _login.tvs USER=demo NOTE=\"a b\"\n");
    ASSERT_TRUE(script.Ok()) << script.nErrorLine << ": " << script.strError;
    const auto& c = script.vtCommands;
    ASSERT_EQ(c.size(), 15u);
    EXPECT_TRUE(c[0].path.bByText);
    EXPECT_EQ(c[0].path.strShownText, "확인");
    EXPECT_EQ(c[1].path.strShownText, "아이디 입력");
    EXPECT_EQ(c[1].path.strText, "text=\"아이디 입력\"");
    EXPECT_EQ(c[1].strText, "demo user");
    EXPECT_EQ(c[2].path.strShownText, "say \"hi\"");
    EXPECT_EQ(c[3].op, ScriptOp::kSwipe);
    EXPECT_EQ(c[3].direction, desktop::Direction::kUp);
    EXPECT_EQ(c[3].fPoints, -1);
    EXPECT_EQ(c[4].direction, desktop::Direction::kLeft);
    EXPECT_EQ(c[4].fPoints, 120.5);
    EXPECT_EQ(c[5].op, ScriptOp::kScrollUntilVisible);
    EXPECT_EQ(c[5].path.vtSteps.size(), 2u);
    EXPECT_EQ(c[5].listPath.strText, "list_request");
    EXPECT_EQ(c[5].direction, desktop::Direction::kDown);
    EXPECT_EQ(c[6].path.strShownText, "010-1234-5678");
    EXPECT_EQ(c[6].direction, desktop::Direction::kUp);
    EXPECT_EQ(c[7].fSeconds, 1.5);
    EXPECT_EQ(c[8].op, ScriptOp::kTapCancel);
    EXPECT_EQ(c[9].op, ScriptOp::kClear);
    EXPECT_EQ(c[10].strText, "set money 4321");
    EXPECT_EQ(c[11].strText, "fault 0207 delay 500 2");
    EXPECT_EQ(c[12].strCode, "0207");
    EXPECT_EQ(c[12].strText, "&1&");
    EXPECT_EQ(c[13].strText, "");
    EXPECT_EQ(c[14].op, ScriptOp::kRun);
    EXPECT_EQ(c[14].strText, "_login.tvs");
    using Assignments = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(c[14].vtAssignments, (Assignments{{"USER", "demo"}, {"NOTE", "a b"}}));
}

TEST(ScriptParseTest, ReadsTheBaselineCommands) {
    const auto script = ParseScript(
        "mask K1003/txt_pass_min\nmask text=\"a b\"\nunmask K1003/txt_pass_min\nclear-masks\n"
        "expect-screenshot service-pending\nexpect-screenshot login.v2 0.005\n");
    ASSERT_TRUE(script.Ok()) << script.strError;
    const auto& c = script.vtCommands;
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0].op, ScriptOp::kMask);
    EXPECT_EQ(c[0].path.strText, "K1003/txt_pass_min");
    EXPECT_EQ(c[1].path.strShownText, "a b");
    EXPECT_EQ(c[2].op, ScriptOp::kUnmask);
    EXPECT_EQ(c[3].op, ScriptOp::kClearMasks);
    EXPECT_EQ(c[4].op, ScriptOp::kExpectScreenshot);
    EXPECT_EQ(c[4].strText, "service-pending");
    EXPECT_EQ(c[4].fTolerance, 0);
    EXPECT_EQ(c[5].strText, "login.v2");
    EXPECT_DOUBLE_EQ(c[5].fTolerance, 0.005);

    static const char* const kUsage =
        "expect-screenshot expects NAME [TOLERANCE]: NAME of letters, digits, '-', '_' and '.', "
        "TOLERANCE the share of pixels that may differ, 0 to 1";
    // A baseline stays inside its folder, and a tolerance is a share.
    for (const char* text :
         {"expect-screenshot\n", "expect-screenshot ../login\n", "expect-screenshot a/b\n",
          "expect-screenshot .hidden\n", "expect-screenshot login 2\n",
          "expect-screenshot login -0.1\n", "expect-screenshot login 1% \n",
          "expect-screenshot login 0.1 more\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseScript(text).strError, kUsage);
    }
    EXPECT_EQ(ParseScript("mask\n").strError, "mask expects NODE");
    EXPECT_EQ(ParseScript("clear-masks all\n").strError, "clear-masks takes no arguments");
}

TEST(ScriptParseTest, RepeatBlocksUnrollAndNest) {
    const auto script = ParseScript(
        "repeat 2\n"
        "tap bt_a\n"
        "repeat 3\n"
        "tap bt_b\n"
        "end\n"
        "end\n"
        "repeat 0\n"
        "tap bt_never\n"
        "end\n"
        "tap bt_c\n");
    ASSERT_TRUE(script.Ok()) << script.nErrorLine << ": " << script.strError;
    std::string order;
    for (const auto& command : script.vtCommands) order += command.path.strText.back();
    EXPECT_EQ(order, "abbbabbbc");
    EXPECT_EQ(script.vtCommands[1].nLine, 4);
}

TEST(ScriptParseTest, TheFlowCommandsErrors) {
    struct Case {
        const char* text;
        int line;
        const char* error;
    } cases[] = {
        {"tap text=\n", 1, "tap text= expects the TEXT a node shows"},
        {"tap text=\"open\n", 1, "tap has a quote left open"},
        {"tap text=a b\n", 1, "tap expects only NODE"},
        {"swipe list_request sideways\n", 1, "swipe expects NODE up|down|left|right [POINTS]"},
        {"swipe list_request up far\n", 1, "swipe expects NODE up|down|left|right [POINTS]"},
        {"scroll-until-visible K1\n", 1, "scroll-until-visible expects NODE LIST [up|down]"},
        {"scroll-until-visible K1 list_request left\n", 1,
         "scroll-until-visible expects NODE LIST [up|down]"},
        {"hold bt_login\n", 1, "hold expects NODE SECONDS, SECONDS a number >= 0"},
        {"server\n", 1, "server expects add-request, complete, set, fault or clear-faults"},
        {"server drop everything\n", 1,
         "server expects add-request, complete, set, fault or clear-faults"},
        {"server add-request 0101234\n", 1, "server add-request expects TEL MINUTES_AGO"},
        {"server fault 207 close\n", 1,
         "server fault expects OP close|hold|oversize|garbage|delay MS|reply TEXT [TIMES]"},
        {"server fault 0207 explode\n", 1,
         "server fault expects OP close|hold|oversize|garbage|delay MS|reply TEXT [TIMES]"},
        {"server fault 0207 delay\n", 1,
         "server fault expects OP close|hold|oversize|garbage|delay MS|reply TEXT [TIMES]"},
        {"server clear-faults now\n", 1, "server clear-faults takes no arguments"},
        {"expect-request login\n", 1, "expect-request expects OP (four digits) [TEXT]"},
        {"run\n", 1, "run expects FILE [NAME=VALUE ...]"},
        {"run a.tvs USER\n", 1, "run expects NAME=VALUE, not USER"},
        {"run a.tvs =x\n", 1, "run expects NAME=VALUE, not =x"},
        {"tap bt_a\nrepeat\n", 2, "repeat expects N, a whole number from 0 to 10000"},
        {"repeat 10001\nend\n", 1, "repeat expects N, a whole number from 0 to 10000"},
        {"repeat 2\ntap bt_a\n", 1, "repeat without end"},
        {"repeat 2\nrepeat 2\nend\n", 1, "repeat without end"},
        {"tap bt_a\nend\n", 2, "end without repeat"},
        {"repeat 2\nend now\n", 2, "end takes no arguments"},
        {"repeat 10000\nrepeat 10000\ntap bt_a\nend\nend\n", 5,
         "the repeat makes more than 100000 commands"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto script = ParseScript(c.text);
        EXPECT_EQ(script.nErrorLine, c.line);
        EXPECT_EQ(script.strError, c.error);
    }
}

}  // namespace
