// Recording a flow in the real window on a virtual display: a robot clicks and types into
// bin/tolvex --record-flow against the development server (a touch on no control, the user
// id, the password, login, past the notice and the advertisement, the service stopped), and
// the window manager's close ends it. The flow names the controls, holds no password and
// passes when the suite runner runs it against a fresh server on the virtual clock. The test
// program runs under xvfb-run.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/desktop/runner/ChildProcess.h"
#include "platform/desktop/script/NodePath.h"
#include "platform/desktop/script/Script.h"
#include "tests/desktop/LayoutStage.h"
#include "tests/desktop/WindowManagerClose.h"
#include "tests/devserver/ProgramRunner.h"
#include "tests/support/DevSettings.h"
#include "tests/support/FileText.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kApp = TOLVEX_BINARY_DIR "/bin/tolvex";
// The window's size, half the design's: a design point is half a pixel.
constexpr int kWidth = 540, kHeight = 960;

std::string Robot(const std::vector<std::string>& args) {
    const ProgramResult result = RunProgram(TOLVEX_XDOTOOL, args);
    EXPECT_EQ(result.exitCode, 0) << "xdotool " << args[0] << ": " << result.err;
    return result.out;
}

// Where a control of the shipped layout lies in the window once its panel is in place.
struct Place {
    int x, y;
};
Place WindowPlace(const std::string& panel, const std::string& path) {
    LayoutStage stage;
    LayoutPreview(stage.Root()).Show(panel);
    desktop::NodePath parsed;
    std::string error;
    EXPECT_TRUE(desktop::ParseNodePath(path, parsed, error)) << error;
    engine::Node* node = desktop::ResolveNodePath(stage.Root(), parsed).node;
    EXPECT_TRUE(node) << path;
    if (!node) return {0, 0};
    const engine::Rect box = node->GetWorldBoundingBox();
    return {int((box.MinX() + box.MaxX()) / 4), kHeight - int((box.MinY() + box.MaxY()) / 4)};
}

TEST(FlowRecordingWindowTest, ALoginAndAStopRecordedByHandRunAsAFlow) {
    TempFolder dir;
    const std::string flow = (dir.Path() / "recorded.tvs").string();
    const std::string password = DevSetting("TOLVEX_DEMO_PASSWORD");
    const std::string control = (dir.Path() / "control").string();
    DevServerProcess server;
    ASSERT_TRUE(
        server.Start({"--listen", "127.0.0.1:0", "--data",
                      TOLVEX_SOURCE_DIR "/devserver/demo-data.json", "--control", control}));
    desktop::ChildProcess app;
    std::string error;
    ASSERT_TRUE(app.Start(
        {{kApp, "--record-flow", flow, "--size",
          std::to_string(kWidth) + "x" + std::to_string(kHeight)},
         {"TOLVEX_SERVER_IP=127.0.0.1", "TOLVEX_SERVER_PORT=" + std::to_string(server.Port()),
          "TOLVEX_DATA_DIR=" + (dir.Path() / "data").string(), "TOLVEX_AUDIO=silent",
          "TOLVEX_DEVSERVER_CONTROL=" + control},
         "",
         (dir.Path() / "app.out").string()},
        error))
        << error;
    const std::string found = Robot({"search", "--sync", "--onlyvisible", "--classname", "tolvex"});
    const std::string window = found.substr(0, found.find('\n'));
    ASSERT_FALSE(window.empty());
    const auto click = [&](Place at, std::chrono::milliseconds settle) {
        Robot({"mousemove", "--window", window, std::to_string(at.x), std::to_string(at.y), "click",
               "1"});
        std::this_thread::sleep_for(settle);
    };
    // The application's own start (the version check) before the login panel is there.
    std::this_thread::sleep_for(3s);
    click({20, 20}, 500ms);
    click(WindowPlace("panel_login", "txt_input_user_id"), 300ms);
    Robot({"type", "--delay", "30", DevSetting("TOLVEX_DEMO_USER")});
    click(WindowPlace("panel_login", "txt_input_pw"), 300ms);
    Robot({"type", "--delay", "30", password});
    click(WindowPlace("panel_login", "bt_login"), 4s);
    click(WindowPlace("panel_notice", "panel_notice/bt_ok"), 2s);
    click(WindowPlace("panel_ads", "panel_ads/bt_ok"), 3s);
    click(WindowPlace("panel_tolvex", "bt_service_stop"), 2s);
    ASSERT_TRUE(CloseByWindowManager(std::stoul(window)));
    EXPECT_EQ(app.Wait(20), 0) << ReadFileText((dir.Path() / "app.out").string());

    const std::string text = ReadFileText(flow);
    SCOPED_TRACE(text);
    EXPECT_EQ(text.find(password), std::string::npos);
    for (const char* line :
         {"# Needs the variable PASSWORD", "# a touch at (40, 1880) reached no control\n",
          "\ntype txt_input_user_id demo\ntype txt_input_pw ${PASSWORD}\ntap bt_login\n",
          "\nwait-visible panel_notice/bt_ok\ntap panel_notice/bt_ok\n", "\ntap panel_ads/bt_ok\n",
          "\nwait-visible bt_service_stop\ntap bt_service_stop\n",
          // The server's own record: the login's request after the login, the stop's after
          // the stop.
          "\ntap bt_login\n# expect-request 0201\n", "# expect-request 0207\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_TRUE(desktop::ParseScript(text).Ok());

    const ProgramResult run = RunProgram(
        kApp, {"test", "--out", (dir.Path() / "out").string(), flow}, {"PASSWORD=" + password});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("flows: 1 passed, 0 failed"), std::string::npos) << run.out;
}

}  // namespace
