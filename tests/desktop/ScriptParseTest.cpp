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

}  // namespace
