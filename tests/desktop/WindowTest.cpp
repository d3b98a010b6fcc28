// The real window on a virtual display: clicks by a robot at the login button's place on
// the screen reach the login action after resizes to odd sizes, a resize beyond the largest
// side is brought back to it, unmapping and mapping the window (what minimising and
// restoring do) reach the background and foreground hooks, and with F12 a click names the
// button instead of pressing it. The test program runs under xvfb-run.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "platform/desktop/script/NodeProbe.h"
#include "tests/desktop/LayoutStage.h"
#include "tests/devserver/ProgramRunner.h"

namespace {

using namespace std::chrono_literals;

std::string Robot(const std::vector<std::string>& args) {
    const ProgramResult result = RunProgram(TOLVEX_XDOTOOL, args);
    EXPECT_EQ(result.exitCode, 0) << "xdotool " << args[0] << ": " << result.err;
    return result.out;
}

// Waits until `holds` is true, at most 10 s.
template <class Fn>
bool Eventually(Fn holds) {
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(10ms))
        if (holds()) return true;
    return holds();
}

// Standard output into a file while it lives, readable as it grows: the loop prints there.
class CapturedStdout {
public:
    CapturedStdout() : m_file(std::tmpfile()), m_saved(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        dup2(fileno(m_file), STDOUT_FILENO);
    }
    ~CapturedStdout() {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        std::fclose(m_file);
    }
    std::string Text() const {
        std::string text(4096, '\0');
        const ssize_t n = pread(fileno(m_file), text.data(), text.size(), 0);
        text.resize(n > 0 ? n : 0);
        return text;
    }

private:
    std::FILE* m_file;
    int m_saved;
};

class WindowTest : public testing::Test {
protected:
    // A field of the desktop entry, empty when it has none.
    static std::string EntryField(const std::string& key) {
        std::ifstream entry(TOLVEX_SOURCE_DIR "/dist/tolvex.desktop");
        for (std::string line; std::getline(entry, line);)
            if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        return "";
    }
    void SetUp() override {
        desktop::DesktopOptions options;
        options.width = 540;
        options.height = 960;
        m_loop = std::thread([this, options] {
            desktop::DesktopLoop loop(m_stage.Engine(), m_stage.events, options, std::nullopt);
            m_status.set_value(loop.Run());
        });
        // Found by the name the desktop entry gives the application.
        const std::string found =
            Robot({"search", "--sync", "--onlyvisible", "--name", "^" + EntryField("Name") + "$"});
        m_window = found.substr(0, found.find('\n'));
    }
    void TearDown() override {
        m_stage.Engine().RequestEnd();
        m_loop.join();
        EXPECT_EQ(m_status.get_future().get(), 0);
    }

    // Runs on the UI thread and waits for the result.
    template <class Fn>
    auto OnUiThread(Fn fn) {
        std::promise<decltype(fn())> result;
        m_stage.Engine().Post([&] { result.set_value(fn()); });
        return result.get_future().get();
    }

    engine::Vec2 LoginButtonOnScreen() {
        return OnUiThread([&] {
            engine::Node* button = m_stage.Root().FindNodeByName("bt_login");
            return m_stage.Engine().GetView()->DesignToFrame(
                button->GetWorldBoundingBox().Center());
        });
    }

    LayoutStage m_stage;
    std::thread m_loop;
    std::promise<int> m_status;
    std::string m_window;
};

TEST_F(WindowTest, AClickAtTheLoginButtonReachesItAtAnySize) {
    struct Size {
        int width, height;
    } sizes[] = {{540, 960}, {100, 100}, {900, 400}, {333, 1000}};
    int taps = 0;
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        Robot({"windowsize", m_window, std::to_string(size.width), std::to_string(size.height)});
        ASSERT_TRUE(Eventually([&] {
            return OnUiThread([&] {
                return m_stage.Engine().GetView()->GetFrameSize() ==
                       engine::Size{float(size.width), float(size.height)};
            });
        }));
        const engine::Vec2 target = LoginButtonOnScreen();
        Robot({"mousemove", "--window", m_window, std::to_string(int(target.x)),
               std::to_string(int(target.y)), "click", "1"});
        EXPECT_TRUE(Eventually([&] { return m_stage.loginTaps == taps + 1; }));
        taps = m_stage.loginTaps;
        // Beside the button, in the border or on the panel: the login action stays put.
        Robot({"mousemove", "--window", m_window, "2", "2", "click", "1"});
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(m_stage.loginTaps, taps);
    }
}

TEST_F(WindowTest, AResizeBeyondTheLargestSideIsBroughtBackToIt) {
    struct Size {
        int width, height;
    } cases[][2] = {
        {{9000, 300}, {desktop::kMaxScreenSide, 300}},
        {{300, 30000}, {300, desktop::kMaxScreenSide}},
    };
    for (const auto& [asked, kept] : cases) {
        SCOPED_TRACE(std::to_string(asked.width) + "x" + std::to_string(asked.height));
        Robot({"windowsize", m_window, std::to_string(asked.width), std::to_string(asked.height)});
        EXPECT_TRUE(Eventually([&] {
            return OnUiThread([&] {
                return m_stage.Engine().GetView()->GetFrameSize() ==
                       engine::Size{float(kept.width), float(kept.height)};
            });
        }));
        // The window itself, as the display has it.
        const std::string geometry = std::to_string(kept.width) + "x" + std::to_string(kept.height);
        EXPECT_TRUE(Eventually([&] {
            return Robot({"getwindowgeometry", m_window}).find(geometry) != std::string::npos;
        }));
    }
}

TEST_F(WindowTest, MinimiseAndRestoreReachTheHooks) {
    Robot({"windowunmap", "--sync", m_window});
    EXPECT_TRUE(Eventually([&] { return m_stage.app.backgroundCalls == 1; }));
    EXPECT_TRUE(m_stage.Engine().IsLoopStopped());
    Robot({"windowmap", "--sync", m_window});
    EXPECT_TRUE(Eventually([&] { return m_stage.app.foregroundCalls == 1; }));
    EXPECT_EQ(m_stage.app.backgroundCalls, 1);
}

TEST_F(WindowTest, TheWindowHasTheClassOfTheDesktopEntryAndTheApplicationsIcon) {
    // The desktop entry claims the window by its class; "java" would claim every Java program.
    const std::string startupClass = EntryField("StartupWMClass");
    ASSERT_FALSE(startupClass.empty());
    const ProgramResult wmClass = RunProgram(TOLVEX_XPROP, {"-id", m_window, "WM_CLASS"});
    EXPECT_EQ(wmClass.out,
              "WM_CLASS(STRING) = \"" + startupClass + "\", \"" + startupClass + "\"\n");
    // The icon as the desktop reads it: its width and height, then the pixels.
    const ProgramResult icon =
        RunProgram(TOLVEX_XPROP, {"-id", m_window, "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"});
    EXPECT_EQ(icon.out.rfind("_NET_WM_ICON(CARDINAL) = 256, 256, ", 0), 0u)
        << icon.out.substr(0, 100);
}

TEST_F(WindowTest, TheInspectorNamesWhatAClickPointsAtAndKeepsTheClickFromTheApplication) {
    const engine::Vec2 target = LoginButtonOnScreen();
    const std::string x = std::to_string(int(target.x)), y = std::to_string(int(target.y));
    Robot({"windowfocus", "--sync", m_window});
    std::string printed;
    {
        CapturedStdout out;
        Robot({"mousemove", "--window", m_window, x, y, "key", "F12", "click", "1"});
        Eventually([&] { return out.Text().find('\n') != std::string::npos; });
        // Time for a login action to show, had the click reached the button.
        std::this_thread::sleep_for(300ms);
        printed = out.Text();
    }
    EXPECT_EQ(printed, "inspect: bt_login\n");
    EXPECT_EQ(m_stage.loginTaps, 0);
    EXPECT_TRUE(OnUiThread([&] {
        return desktop::IsShown(*m_stage.Root().GetChildByName("panel_login"),
                                m_stage.Engine().GetView()->GetDesignResolutionSize());
    }));
    // Read back where the window put it; the display serves it from the window's side.
    EXPECT_EQ(OnUiThread([] {
                  char* text = SDL_GetClipboardText();
                  std::string copied = text ? text : "";
                  SDL_free(text);
                  return copied;
              }),
              "bt_login");
    // F12 again: the application has its mouse back.
    Robot({"key", "F12", "click", "1"});
    EXPECT_TRUE(Eventually([&] { return m_stage.loginTaps == 1; }));
}

}  // namespace
