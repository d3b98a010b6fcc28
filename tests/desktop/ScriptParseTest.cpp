// The script language: every command's accepted forms, and every fault with its line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/desktop/script/Script.h"

namespace {

using namespace desktop;

// Gives the first node a command names, which for scroll-until-visible is the node sought and not
// the list. Call it just for commands that take a NODE: front() on an empty list is undefined, so
// quit or advance must not come here.
const NodePath& NodeOf(const ScriptCommand& command) {
    return *NodesOf(command.args).front();
}

// One script runs through the plain commands, and the checks then read the result by position. A
// command added in the middle shifts the indexes after it, so new ones need the later c[n] lines
// renumbered too.
TEST(ScriptParseTest, ReadsEveryCommandWithItsArguments) {
    // The text mixes line ends on purpose: one line closes with \r\n, the others with \n, and the
    // last has none, so quit also proves that an unterminated final line is still read.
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
    // ASSERT ends the test here on a parse fault, printing its line and reason, before the checks
    // below index into a list that may be short.
    ASSERT_TRUE(good.Ok()) << good.errorLine << ": " << good.error;
    const auto& c = good.commands;
    // Twenty lines give 18 commands, since the comment and the blank line add none.
    ASSERT_EQ(c.size(), 18u);
    EXPECT_EQ(c[0].Name(), "wait-visible");
    EXPECT_EQ(c[0].line, 3);
    // The stored source has lost its two leading blanks and the carriage return.
    EXPECT_EQ(c[0].source, "wait-visible bt_login");
    // An omitted SECONDS reads as -1. A script cannot produce that value itself, because a
    // negative number is refused as a fault.
    EXPECT_EQ(c[0].Args<WaitArguments>().seconds, -1);
    EXPECT_EQ(c[1].Name(), "wait-hidden");
    ASSERT_EQ(NodeOf(c[1]).steps.size(), 3u);
    EXPECT_EQ(NodeOf(c[1]).steps[0].name, "panel_popup_exit");
    // A step starting with # is looked up by tag: panel_popup_exit/#0/#700 splits into a name and
    // two tags, and the third step carries the number 700.
    EXPECT_TRUE(NodeOf(c[1]).steps[2].byTag);
    EXPECT_EQ(NodeOf(c[1]).steps[2].tag, 700);
    EXPECT_EQ(c[1].Args<WaitArguments>().seconds, 2.5);
    EXPECT_EQ(NodeOf(c[2]).text, "panel_notice/bt_ok");
    EXPECT_EQ(c[3].Name(), "type");
    // The text runs to the end of the line with the blanks around it dropped, while the one
    // between the words stays.
    EXPECT_EQ(c[3].Args<NodeTextArguments>().text, "demo user");
    EXPECT_EQ(c[4].Args<SecondsArguments>().seconds, 9);
    EXPECT_EQ(c[7].Name(), "screenshot");
    EXPECT_EQ(c[7].Args<FileArguments>().file, "out/service.png");
    EXPECT_EQ(c[8].Name(), "dump");
    // The C++ literal holds a backslash and an n, which is what a script author types; the parser
    // turns the pair into a real line break.
    EXPECT_EQ(c[9].Args<NodeTextArguments>().text, "네트워크\n다시");
    // expect-text without TEXT is valid and means the empty text, unlike expect-toast and
    // expect-call, where leaving out TEXT is a fault.
    EXPECT_EQ(c[10].Args<NodeTextArguments>().text, "");
    EXPECT_FALSE(c[11].Args<NodeYesNoArguments>().yes);
    EXPECT_EQ(c[12].Args<EventArguments>().text, "음성홍보시스템이 백그라운드로 동작중입니다.");
    EXPECT_FALSE(c[12].Args<EventArguments>().any);
    EXPECT_EQ(c[14].Name(), "expect-call");
    EXPECT_EQ(c[15].Name(), "expect-exit");
    // Zero is the lowest value accepted, so the bound on SECONDS is inclusive.
    EXPECT_EQ(c[16].Args<SecondsArguments>().seconds, 0);
    EXPECT_EQ(c.back().Name(), "quit");
}

// Messages are compared word for word, so rewording one in the parser means changing it here. The
// number cases include nan and 1e9, which get the same message as text that is no number, and the
// file cases include a bare .png, where the ending is right but no name precedes it.
TEST(ScriptParseTest, TheFirstErrorNamesItsLine) {
    struct Case {
        // A view with its own length, not a C string, because one case has a zero byte inside.
        // Built from the pointer alone, that text would end at "tap bt" and parse without a fault.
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
        // The cases share the same EXPECT lines, so the trace is what tells which script failed.
        SCOPED_TRACE(std::string(c.text));
        const auto script = ParseScript(c.text);
        EXPECT_EQ(script.errorLine, c.line);
        EXPECT_EQ(script.error, c.error);
        EXPECT_TRUE(script.commands.size() < static_cast<size_t>(c.line));
    }
}

TEST(ScriptParseTest, EmptyAndCommentOnlyScriptsHaveNoCommands) {
    // The last two texts show that an indented # still opens a comment, and that a line of just a
    // tab and a carriage return counts as blank.
    for (const char* text : {"", "\n\n", "# only\n   # comments\n", "\t\r\n"}) {
        const auto script = ParseScript(text);
        EXPECT_TRUE(script.Ok()) << text;
        EXPECT_TRUE(script.commands.empty()) << text;
    }
}

// Covers selectors by shown text, gestures, server lines and run. Quotes matter in it: they let a
// value hold blanks, and they decide where the node ends and the next argument begins.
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
    ASSERT_TRUE(script.Ok()) << script.errorLine << ": " << script.error;
    const auto& c = script.commands;
    ASSERT_EQ(c.size(), 15u);
    EXPECT_TRUE(NodeOf(c[0]).byText);
    EXPECT_EQ(NodeOf(c[0]).shownText, "확인");
    EXPECT_EQ(NodeOf(c[1]).shownText, "아이디 입력");
    // text keeps the selector as written, quotes included, while shownText holds the unquoted
    // value to look for.
    EXPECT_EQ(NodeOf(c[1]).text, "text=\"아이디 입력\"");
    // The argument starts after the closing quote, so the blank inside the quoted selector does
    // not split it.
    EXPECT_EQ(c[1].Args<NodeTextArguments>().text, "demo user");
    // Inside quotes, a backslash before a quote makes it part of the value instead of ending it.
    EXPECT_EQ(NodeOf(c[2]).shownText, "say \"hi\"");
    EXPECT_EQ(c[3].Name(), "swipe");
    EXPECT_EQ(c[3].Args<SwipeArguments>().direction, Direction::kUp);
    // With no POINTS the distance is -1, the same mark for "not given" that the waits use.
    EXPECT_EQ(c[3].Args<SwipeArguments>().points, -1);
    EXPECT_EQ(c[4].Args<SwipeArguments>().direction, Direction::kLeft);
    EXPECT_EQ(c[4].Args<SwipeArguments>().points, 120.5);
    EXPECT_EQ(c[5].Name(), "scroll-until-visible");
    EXPECT_EQ(NodeOf(c[5]).steps.size(), 2u);
    EXPECT_EQ(c[5].Args<ScrollArguments>().list.text, "list_request");
    // A scroll names two nodes, and NodesOf returns both, the sought one first and its list
    // second.
    EXPECT_EQ(NodesOf(c[5].args).size(), 2u);
    // Down is the direction when the script gives none; the next command overrides it with up.
    EXPECT_EQ(c[5].Args<ScrollArguments>().direction, Direction::kDown);
    EXPECT_EQ(NodeOf(c[6]).shownText, "010-1234-5678");
    EXPECT_EQ(c[6].Args<ScrollArguments>().direction, Direction::kUp);
    EXPECT_EQ(c[7].Args<HoldArguments>().seconds, 1.5);
    EXPECT_EQ(c[8].Name(), "tap-cancel");
    EXPECT_EQ(c[9].Name(), "clear");
    // The words after "server" are kept together as one line and are not split into fields of the
    // command.
    EXPECT_EQ(c[10].Args<ServerArguments>().line, "set money 4321");
    EXPECT_EQ(c[11].Args<ServerArguments>().line, "fault 0207 delay 500 2");
    EXPECT_EQ(c[12].Args<RequestArguments>().code, "0207");
    EXPECT_EQ(c[12].Args<RequestArguments>().text, "&1&");
    // A request check with no TEXT holds an empty string, so the code alone is given.
    EXPECT_EQ(c[13].Args<RequestArguments>().text, "");
    EXPECT_EQ(c[14].Name(), "run");
    EXPECT_EQ(c[14].Args<RunArguments>().file, "_login.tvs");
    using Assignments = std::vector<std::pair<std::string, std::string>>;
    // Pairs keep the order in which they were written, and quotes around a value are removed, so
    // NOTE="a b" gives a b.
    EXPECT_EQ(c[14].Args<RunArguments>().assignments,
              (Assignments{{"USER", "demo"}, {"NOTE", "a b"}}));
}

TEST(ScriptParseTest, ReadsTheBaselineCommands) {
    const auto script = ParseScript(
        "mask K1003/txt_pass_min\nmask text=\"a b\"\nunmask K1003/txt_pass_min\nclear-masks\n"
        "expect-screenshot service-pending\nexpect-screenshot login.v2 0.005\n");
    ASSERT_TRUE(script.Ok()) << script.error;
    const auto& c = script.commands;
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0].Name(), "mask");
    EXPECT_EQ(NodeOf(c[0]).text, "K1003/txt_pass_min");
    EXPECT_EQ(NodeOf(c[1]).shownText, "a b");
    EXPECT_EQ(c[2].Name(), "unmask");
    EXPECT_EQ(c[3].Name(), "clear-masks");
    EXPECT_EQ(c[4].Name(), "expect-screenshot");
    EXPECT_EQ(c[4].Args<BaselineArguments>().name, "service-pending");
    // An omitted TOLERANCE is 0, not the -1 used for a missing SECONDS or POINTS, since 0 is
    // itself a valid share.
    EXPECT_EQ(c[4].Args<BaselineArguments>().tolerance, 0);
    // A dot is fine inside a name, but .hidden below shows that it may not come first.
    EXPECT_EQ(c[5].Args<BaselineArguments>().name, "login.v2");
    // 0.005 has no exact binary form, hence the comparison with a small allowance; 2.5 and 120.5
    // elsewhere are exact and use EXPECT_EQ.
    EXPECT_DOUBLE_EQ(c[5].Args<BaselineArguments>().tolerance, 0.005);

    // One message answers for a missing name, a bad name, a bad tolerance and an extra argument,
    // so the eight scripts below can share it.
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
        EXPECT_EQ(ParseScript(text).error, kUsage);
    }
    EXPECT_EQ(ParseScript("mask\n").error, "mask expects NODE");
    EXPECT_EQ(ParseScript("clear-masks all\n").error, "clear-masks takes no arguments");
}

// Blocks are expanded while parsing, so the command list is flat. The outer round is a then three
// b, done twice, which gives abbbabbb; repeat 0 adds nothing and the final tap adds c.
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
    ASSERT_TRUE(script.Ok()) << script.errorLine << ": " << script.error;
    std::string order;
    // The last letter of each node name stands for its command, so the order can be compared as
    // one string.
    for (const auto& command : script.commands) order += NodeOf(command).text.back();
    EXPECT_EQ(order, "abbbabbbc");
    EXPECT_EQ(script.commands[1].line, 4);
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
        // The server's own grammar answers for its lines.
        {"server\n", 1, "server empty command"},
        {"server drop everything\n", 1,
         "server unknown command drop; the commands: add-request, complete, set, fault, "
         "clear-faults, requests, request, clock"},
        {"server add-request 0101234\n", 1,
         "server add-request takes TEL MINUTES_AGO [--user ID], not 1 arguments"},
        {"server add-request none 3\n", 1,
         "server TEL must be a number (digits, without &, ^ or control characters), not none"},
        {"server set money 1 2\n", 1, "server set takes FIELD VALUE [--user ID], not 3 arguments"},
        {"server fault 207 close\n", 1, "server an operation code is four digits, not 207"},
        {"server fault 0207 explode\n", 1,
         "server no fault explode; the faults: close, hold, oversize, garbage, delay MS, reply "
         "TEXT"},
        {"server fault 0207 delay\n", 1, "server fault delay takes MS and an optional TIMES"},
        {"server clear-faults now\n", 1, "server clear-faults takes no arguments, not 1 arguments"},
        {"server requests 0207\n", 1,
         "server reads the server's requests: expect-request OP [TEXT] checks them"},
        {"wait-visble bt_login\n", 1,
         "unknown command \"wait-visble\" (did you mean wait-visible?)"},
        {"expect-request login\n", 1, "expect-request expects OP (four digits) [TEXT]"},
        {"run\n", 1, "run expects FILE [NAME=VALUE ...]"},
        {"run a.tvs USER\n", 1, "run expects NAME=VALUE, not USER"},
        {"run a.tvs =x\n", 1, "run expects NAME=VALUE, not =x"},
        {"tap bt_a\nrepeat\n", 2, "repeat expects N [as NAME], N a whole number from 0 to 10000"},
        {"repeat 10001\nend\n", 1, "repeat expects N [as NAME], N a whole number from 0 to 10000"},
        {"repeat 2\ntap bt_a\n", 1, "repeat without end"},
        {"repeat 2\nrepeat 2\nend\n", 1, "repeat without end"},
        {"tap bt_a\nend\n", 2, "end without repeat, if or retry"},
        {"repeat 2\nend now\n", 2, "end takes no arguments"},
        {"repeat 10000\nrepeat 10000\ntap bt_a\nend\nend\n", 5,
         "the repeat makes more than 100000 commands"},
        {"expect-busy maybe\n", 1, "expect-busy expects yes|no"},
        {"if bt_login\nend\n", 1, "if expects visible NODE"},
        {"if visible bt_login\n", 1, "if without end"},
        {"else\n", 1, "else without if"},
        {"if visible bt_login\nelse\nelse\nend\n", 3, "else without if"},
        {"retry 0\nend\n", 1, "retry expects N, the attempts in all, from 1 to 100"},
        {"retry 2\nrepeat 2\nend\n", 1, "retry without end"},
        {"tap text~=(\n", 1, "tap text~= expects a regular expression, not \"(\""},
        {"tap bt_ok[x]\n", 1, "tap bad index \"bt_ok[x]\" in node path \"bt_ok[x]\""},
        {"tap bt_ok inside=\n", 1, "tap inside= expects the name of one node"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto script = ParseScript(c.text);
        // Just the first fault is compared, so a script may have later ones without failing its
        // case.
        EXPECT_EQ(script.errorLine, c.line);
        EXPECT_EQ(script.error, c.error);
    }
}

// Checks acceptance and the count, not the parsed fields. In 010\s1234 the escape keeps the value
// one argument; a real blank would split it, and set refuses three arguments.
TEST(ScriptParseTest, ServerLinesTheServerTakesParse) {
    // --user on an account's command, an escaped blank in a value, and a line whose
    // ${NAME} is known only to the loader.
    const auto script = ParseScript(
        "server add-request 01012345678 3 --user demo\n"
        "server set transfer_num 010\\s1234\n"
        "server complete ${KEY}\n");
    EXPECT_TRUE(script.Ok()) << script.error;
    EXPECT_EQ(script.commands.size(), 3u);
}

TEST(ScriptParseTest, ReadsCapturesRoundsAndSelectors) {
    const auto script = ParseScript(
        "repeat 2 as I\n"
        "server add-request 010 ${I} as KEY\n"
        "end\n"
        "tap bt_ok[2] inside=panel_notice\n"
        "expect-text text~=^\\d+$ 12\n");
    ASSERT_TRUE(script.Ok()) << script.error;
    const auto& c = script.commands;
    // Two rounds of one server line, plus the tap and the expect-text, make four; repeat and end
    // leave no command of their own.
    ASSERT_EQ(c.size(), 4u);
    // The placeholder stays unfilled in the stored line, and the capture "as KEY" has been cut
    // from its end.
    EXPECT_EQ(c[0].Args<ServerArguments>().line, "add-request 010 ${I}");
    EXPECT_EQ(c[0].Args<ServerArguments>().capture, "KEY");
    // Rounds count from 1. Each copy carries its own value, so the same stored line can be filled
    // in differently per round.
    EXPECT_EQ(c[0].variables->at("I"), "1");
    EXPECT_EQ(c[1].variables->at("I"), "2");
    EXPECT_EQ(NodeOf(c[2]).steps[0].name, "bt_ok");
    // The bracket is split off the step, leaving the bare name bt_ok and the index 2.
    EXPECT_EQ(NodeOf(c[2]).steps[0].index, 2);
    EXPECT_EQ(NodeOf(c[2]).inside, "panel_notice");
    // The stored text covers the whole selector, the inside= part included.
    EXPECT_EQ(NodeOf(c[2]).text, "bt_ok[2] inside=panel_notice");
    EXPECT_TRUE(NodeOf(c[3]).byRegex);
    // An unquoted pattern ends at the first blank, so 12 becomes the expected text and not part of
    // the expression.
    EXPECT_EQ(NodeOf(c[3]).shownText, "^\\d+$");
    EXPECT_EQ(c[3].Args<NodeTextArguments>().text, "12");
}

// An ordinary fault does not stop the parse: the bad line is skipped and reading goes on, so a
// script's mistakes show up together.
TEST(ScriptParseTest, EveryFaultIsListedWithItsLine) {
    const auto script = ParseScript(
        "tap bt_login\n"
        "wait-visble bt_login\n"
        "tap bt_ok now\n"
        "server set money\n"
        "repeat 2\n");
    ASSERT_EQ(script.faults.size(), 4u);
    EXPECT_EQ(script.faults[0].line, 2);
    EXPECT_EQ(script.faults[1].line, 3);
    EXPECT_EQ(script.faults[1].reason, "tap expects only NODE");
    EXPECT_EQ(script.faults[2].line, 4);
    // The open block can be known only at the end of the text, so its fault comes last.
    EXPECT_EQ(script.faults[3].reason, "repeat without end");
    // errorLine mirrors the first entry of the list.
    EXPECT_EQ(script.errorLine, 2);
    EXPECT_EQ(script.commands.size(), 1u);  // the line that parsed; none runs
}

// A flow of a million lines stops at the cap while it is read, instead of growing.
TEST(ScriptParseTest, AFlowPastTheCapStopsAtIt) {
    std::string text;
    // Each line is 13 bytes, so the script is about 13 MB, with ten times more commands than the
    // cap allows.
    for (int i = 0; i < 1000000; ++i) text += "tap bt_login\n";
    const auto script = ParseScript(text);
    // Passing the cap ends the reading, so there is a single fault and not one for each of the
    // 900000 lines left over.
    ASSERT_EQ(script.faults.size(), 1u);
    // The first 100000 commands fit, and the fault falls on the line that would add one more.
    EXPECT_EQ(script.errorLine, 100001);
    EXPECT_EQ(script.error, "more than 100000 commands");
}

}  // namespace
