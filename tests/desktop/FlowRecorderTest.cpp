// The flow recorder: every line it can write reads back to the same command, and on the
// shipped layout a touch on no control is a comment with its point, typing is one type line
// with the whole text (a password the variable, never the text), a field whose old text was
// removed is cleared first, and a control that came late gets its wait-visible.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

#include "platform/desktop/script/CommandTable.h"
#include "platform/desktop/script/FlowLine.h"
#include "platform/desktop/script/NodeProbe.h"
#include "platform/desktop/window/FlowRecorder.h"
#include "platform/engine/loop/TouchDispatcher.h"
#include "platform/engine/scene/TextField.h"
#include "tests/desktop/FakeControl.h"
#include "tests/desktop/LayoutStage.h"
#include "tests/support/FileText.h"

namespace {

using namespace desktop;

// Each case goes from arguments to a line, through the parser and back to a line. Equal text alone
// could hide a line that is read differently from what was meant, so the parsed nodes are also
// compared with the original ones.
TEST(FlowLineTest, EveryLineTheRecorderWritesParsesBackToTheSameCommand) {
    struct Case {
        const char* name;
        Arguments args;
    };
    // Among the cases are texts that strain the quoting: spaces, double quotes, line breaks,
    // Korean letters and a ${...} variable that must come through unexpanded.
    const Case cases[] = {
        {"tap", NodeArguments{NodeNamed("bt_login")}},
        {"tap", NodeArguments{NodeNamed("panel_notice/bt_ok")}},
        {"tap", NodeArguments{NodeNamed("text=로그인 하기")}},
        {"tap", NodeArguments{NodeNamed("text=say \"hi\"\nthere")}},
        {"tap-cancel", NodeArguments{NodeNamed("bt_login")}},
        {"hold", HoldArguments{NodeNamed("list_request/#2"), 1.5}},
        {"swipe", SwipeArguments{NodeNamed("list_request"), Direction::kUp, 312}},
        {"swipe", SwipeArguments{NodeNamed("list_request"), Direction::kLeft, 40}},
        {"type", NodeTextArguments{NodeNamed("txt_input_user_id"), "demo user"}},
        {"type", NodeTextArguments{NodeNamed("txt_input_pw"), "${PASSWORD}"}},
        {"type", NodeTextArguments{NodeNamed("txt_memo"), "two\nlines"}},
        {"clear", NodeArguments{NodeNamed("txt_input_user_id")}},
        {"background", NoArguments{}},
        {"foreground", NoArguments{}},
        {"wait-visible", WaitArguments{NodeNamed("panel_tolvex/bt_stop")}},
        {"expect-text", NodeTextArguments{NodeNamed("txt_money"), "1,250,000"}},
        {"expect-bright", NodeYesNoArguments{NodeNamed("bt_start"), false}},
        {"expect-screenshot", BaselineArguments{"screen-2"}},
        {"expect-request", RequestArguments{"1204", ""}},
    };
    for (const Case& c : cases) {
        const std::string line = FlowLine(c.name, c.args);
        SCOPED_TRACE(line);
        const Script script = ParseScript(line);
        ASSERT_TRUE(script.Ok()) << script.error;
        ASSERT_EQ(script.commands.size(), 1u);
        const ScriptCommand& command = script.commands[0];
        EXPECT_EQ(command.Name(), c.name);
        EXPECT_EQ(FlowLine(command.Name(), command.args), line);
        // What the line says, not only how it is written.
        const auto nodes = NodesOf(command.args), written = NodesOf(c.args);
        // Asserted, not just expected, because the loop below indexes both lists with the same i.
        ASSERT_EQ(nodes.size(), written.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(nodes[i]->byText, written[i]->byText);
            EXPECT_EQ(nodes[i]->shownText, written[i]->shownText);
            EXPECT_EQ(nodes[i]->steps.size(), written[i]->steps.size());
        }
        // The typed or expected text is compared directly; numbers, directions and the other
        // values are covered only by the equality of the lines above.
        if (auto* typed = std::get_if<NodeTextArguments>(&c.args)) {
            EXPECT_EQ(command.Args<NodeTextArguments>().text, typed->text);
        }
    }
    // An empty string is the answer both for arguments that do not fit the command and for a name
    // that is no command.
    EXPECT_EQ(FlowLine("tap", NoArguments{}), "") << "arguments of another shape";
    EXPECT_EQ(FlowLine("tapp", NodeArguments{NodeNamed("a")}), "");
}

// Drives a recorder over the shipped layout with a clock of its own, m_now, so holds and pauses
// take no real time. A test touches and types through the helpers, calls Finish, and then reads
// the file.
class FlowRecorderTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_recorder = FlowRecorder::Start(File(), error);
        ASSERT_TRUE(m_recorder) << error;
        // Polled once before the first touch, so the recorder meets the starting screen before any
        // action.
        m_recorder->Poll(Engine(), 0);
    }
    engine::UiEngine& Engine() { return m_stage.Engine(); }
    std::string File() const { return (m_dir.Path() / "recorded.tvs").string(); }

    // Looks the control up by the same paths that flows use and returns the middle of its box in
    // world coordinates, the point a touch needs.
    engine::Vec2 Centre(const std::string& path) {
        const NodeLookup lookup = ResolveNodePath(m_stage.Root(), NodeNamed(path));
        EXPECT_TRUE(lookup.node) << path << ": " << lookup.problem;
        const engine::Rect box = lookup.node->GetWorldBoundingBox();
        return {(box.MinX() + box.MaxX()) / 2, (box.MinY() + box.MaxY()) / 2};
    }
    // A finger down and up at `point`, as the window hands it on.
    void Touch(engine::Vec2 point, double seconds = 0.1, engine::Vec2 move = {}) {
        engine::TouchDispatcher& touches = Engine().GetTouchDispatcher();
        m_recorder->Press(Engine(), point, m_now);
        touches.TouchBegan(0, point);
        const engine::Vec2 end{point.x + move.x, point.y + move.y};
        touches.TouchMoved(0, end);
        m_now += seconds;
        touches.TouchEnded(0, end);
        m_recorder->Release(Engine(), end, true, m_now);
        Engine().Step(0.2f);
        m_now += 1;
        m_recorder->Poll(Engine(), m_now);
    }
    // Inserts into the focused field, so a Touch on a text field has to come first. The recorder
    // is told afterwards, when the field already holds the new text.
    void Type(const std::string& text) {
        Engine().GetTouchDispatcher().GetFocusedField()->InsertText(text);
        m_recorder->Typed(Engine());
    }
    // The flow's lines after its header.
    std::string Body() {
        std::string text = ReadFileText(File()), body;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (!line.starts_with("# Recorded") && !line.starts_with("# Needs"))
                body += line + "\n";
        return body;
    }

    TempFolder m_dir;
    LayoutStage m_stage;
    std::unique_ptr<FlowRecorder> m_recorder;
    double m_now = 0;
};

TEST_F(FlowRecorderTest, ATouchOnNoControlIsACommentAndTypingOneLineWithTheWholeText) {
    // The login panel's background, which takes the touch but is no control.
    const engine::Vec2 empty{20, 1900};
    // Makes sure of the premise: the topmost widget at this point is the panel itself, so the
    // touch is taken but meets no control.
    ASSERT_EQ(Engine().GetTouchDispatcher().WidgetsAt(empty).front(),
              m_stage.Root().FindNodeByName("panel_login"));
    Touch(empty);
    // The touch that focuses a field gets no tap line of its own, since the type line stands for
    // it. The two insertions below must come out as the single text "demo".
    Touch(Centre("txt_input_user_id"));
    Type("de");
    Type("mo");
    Touch(Centre("txt_input_pw"));
    Type("s3cret-pass");
    Touch(Centre("bt_login"));
    std::string error;
    ASSERT_TRUE(m_recorder->Finish(error)) << error;
    EXPECT_EQ(Body(),
              "# a touch at (20, 1900) reached no control\n"
              "type txt_input_user_id demo\n"
              "type txt_input_pw ${PASSWORD}\n"
              "tap bt_login\n");
    const std::string text = ReadFileText(File());
    // Looks for a part of the password, so a piece of it anywhere in the file fails too, header
    // included.
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_NE(text.find("# Needs the variable PASSWORD (the password typed into txt_input_pw)"),
              std::string::npos);
    EXPECT_TRUE(ParseScript(text).Ok());
}

TEST_F(FlowRecorderTest, ARemovedTextIsClearedAHoldAndASwipeAreTheirOwnLines) {
    auto* field =
        dynamic_cast<engine::TextField*>(m_stage.Root().FindNodeByName("txt_input_user_id"));
    field->SetString("saved");
    Touch(Centre("txt_input_user_id"));
    // Five deletions empty the five letters of "saved". Typed is not called for them, so the
    // recorder has to learn of the removal from the field's text when "demo" is reported; without
    // the clear line, a replay would type after the old text.
    for (int i = 0; i < 5; ++i) field->DeleteBackward();
    Type("demo");
    Touch(Centre("bt_login"), 1.2);
    // The vertical axis points up, so a move of -100 is a swipe down by 100.
    Touch(Centre("bt_login"), 0.1, {0, -100});
    std::string error;
    ASSERT_TRUE(m_recorder->Finish(error)) << error;
    EXPECT_EQ(Body(),
              "clear txt_input_user_id\n"
              "type txt_input_user_id demo\n"
              "hold bt_login 1.2\n"
              "swipe bt_login down 100\n");
}

TEST_F(FlowRecorderTest, AControlThatCameAfterTheLastActionSettledIsWaitedFor) {
    Touch(Centre("bt_login"));
    // The notice comes later, as after a login's request.
    m_stage.Root().FindNodeByName("panel_login")->SetVisible(false);
    // Shown after the first Touch has polled, so the button was not there when the login tap
    // settled and its first use needs a wait.
    LayoutPreview(m_stage.Root()).Show("panel_notice");
    Engine().Step(0.2f);
    Touch(Centre("panel_notice/bt_ok"));
    Touch(Centre("panel_notice/bt_ok"));
    std::string error;
    ASSERT_TRUE(m_recorder->Finish(error)) << error;
    const std::string body = Body();
    EXPECT_NE(body.find("tap bt_login\nwait-visible "), std::string::npos) << body;
    // Searches again from just behind the first wait-visible: the second tap on the same button
    // must not add another.
    EXPECT_EQ(body.find("wait-visible", body.find("wait-visible") + 1), std::string::npos)
        << "a control shown since needs no wait: " << body;
}

// The server's count of each operation, asked when recording starts, as each action settles
// and before the next: what grew follows the action that sent it as a comment, and what came
// before the recording belongs to no action.
TEST_F(FlowRecorderTest, TheRequestsAnActionSentFollowItAsComments) {
    // Atomic because the answers are given on the control's thread while the test changes the
    // counts. states starts at 3 to show that requests from before the recording are not reported;
    // only its growth to 4 is.
    std::atomic<int> logins{0}, states{3};
    FakeControl control([&](const std::string& line) -> std::string {
        if (line == "requests 0201") return "ok " + std::to_string(logins.load());
        if (line == "requests 0202") return "ok " + std::to_string(states.load());
        return line.starts_with("requests ") ? "ok 0" : "error: unknown";
    });
    // Comes before the first touch, because the counts at this moment are what later growth is
    // measured against.
    m_recorder->WatchRequests(control.Path());
    Touch(Centre("txt_input_user_id"));
    Type("demo");
    Touch(Centre("bt_login"));
    // Late, after the login settled: still the login's, not the next touch's.
    logins = 1;
    states = 4;
    Touch(Centre("bt_login"));
    // No touch or Poll follows this one, so it is Finish that has to ask for the counts a last
    // time.
    logins = 2;
    std::string error;
    ASSERT_TRUE(m_recorder->Finish(error)) << error;
    EXPECT_EQ(Body(),
              "type txt_input_user_id demo\n"
              "tap bt_login\n"
              "# expect-request 0201\n"
              "# expect-request 0202\n"
              "tap bt_login\n"
              "# expect-request 0201\n");
    EXPECT_TRUE(ParseScript(ReadFileText(File())).Ok());
}

TEST_F(FlowRecorderTest, TheInspectorsKeysExpectWhatANodeShowsOrTheScreen) {
    engine::Node& login = *m_stage.Root().FindNodeByName("bt_login");
    // The expected text is read from the node with ShownText, so the test does not depend on the
    // wording of the button's label.
    EXPECT_EQ(
        m_recorder->ExpectNode(Engine(), login), "expect-text bt_login " + [&] {
            std::string text;
            ShownText(login, text);
            return text;
        }());
    auto* field = dynamic_cast<engine::TextField*>(m_stage.Root().FindNodeByName("txt_input_pw"));
    field->SetString("s3cret");
    // A password field still gets a command, as the count below shows, but never one that contains
    // its text.
    EXPECT_EQ(m_recorder->ExpectNode(Engine(), *field).find("s3cret"), std::string::npos);
    // The panel is expected by its visibility alone, not by a text.
    EXPECT_EQ(m_recorder->ExpectNode(Engine(), *m_stage.Root().FindNodeByName("panel_login")),
              "wait-visible panel_login");
    // Screenshot names are numbered from 1 within one recording, so two of them do not share a
    // baseline.
    EXPECT_EQ(m_recorder->ExpectScreenshot(), "expect-screenshot screen-1");
    EXPECT_EQ(m_recorder->ExpectScreenshot(), "expect-screenshot screen-2");
    std::string error;
    ASSERT_TRUE(m_recorder->Finish(error)) << error;
    const Script script = ParseScript(ReadFileText(File()));
    ASSERT_TRUE(script.Ok()) << script.error;
    // Three nodes and two screenshots; the header lines are comments and add no command.
    EXPECT_EQ(script.commands.size(), 5u);
    EXPECT_EQ(ReadFileText(File()).find("s3cret"), std::string::npos);
}

TEST(FlowRecorderStartTest, AFileThatCannotBeWrittenIsRefusedAtTheStart) {
    std::string error;
    // The folder does not exist, so Start itself must return nothing and name the file, instead of
    // letting a whole session be recorded before Finish fails.
    EXPECT_FALSE(FlowRecorder::Start("no-such-folder/x/flow.tvs", error));
    EXPECT_NE(error.find("no-such-folder/x/flow.tvs"), std::string::npos) << error;
}

}  // namespace
