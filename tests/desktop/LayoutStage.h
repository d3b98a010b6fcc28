#pragma once
// The shipped main-screen layout running in a silent engine, with the login panel on
// screen and the overlay lifted, for driving the desktop loop without a server. Its
// application object counts the hooks and stops the loop in the background, as the
// application does, and tells a test's hook of each; the login button counts the releases
// on it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/script/Script.h"
#include "platform/desktop/window/DesktopLoop.h"
#include "platform/engine/layout/LayoutLoader.h"
#include "platform/engine/loop/Application.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/loop/View.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/Widget.h"
#include "screen/DesignSize.h"
#include "tests/engine/TempFolder.h"
#include "tools/tolvex-layout/LayoutPreview.h"

class StageApplication : public engine::Application {
public:
    bool ApplicationDidFinishLaunching() override { return true; }
    void ApplicationDidEnterBackground() override {
        ++backgroundCalls;
        engine::UiEngine::GetInstance()->StopLoop();
        if (onHook) onHook();
    }
    void ApplicationWillEnterForeground() override {
        ++foregroundCalls;
        engine::UiEngine::GetInstance()->StartLoop();
        if (onHook) onHook();
    }
    std::atomic<int> backgroundCalls{0}, foregroundCalls{0};
    std::function<void()> onHook;  // after either hook, on the UI thread
};

class LayoutStage {
public:
    LayoutStage() {
        m_engine.GetAssetPaths().SetSearchPaths({TOLVEX_SOURCE_DIR "/assets"});
        auto view = std::make_unique<engine::View>("TOLVEX", kDesignSize);
        view->SetDesignResolutionSize(kDesignSize, engine::ResolutionPolicy::kShowAll);
        m_engine.SetView(std::move(view));
        auto loaded = engine::LayoutLoader::Load("MainScene.json");
        EXPECT_TRUE(loaded.root) << loaded.error;
        auto scene = std::make_unique<engine::Scene>();
        m_root = scene->AddChild(std::move(loaded.root));
        m_engine.RunWithScene(std::move(scene));
        LayoutPreview(*m_root).Show("panel_login");
        m_root->GetChildByName("panel_no_touch")->SetVisible(false);
        auto* login = dynamic_cast<engine::Widget*>(m_root->FindNodeByName("bt_login"));
        login->AddTouchEventListener([this](engine::Widget*, engine::TouchEventType type) {
            if (type == engine::TouchEventType::kEnded) ++loginTaps;
        });
    }

    // Runs a script to its end in the loop; the exit status. Its report (steps and a
    // failure's artefacts) goes to ReportDir() unless the options name another.
    int RunScript(const std::string& text, desktop::DesktopOptions options = Headless()) {
        desktop::Script script = desktop::ParseScript(text);
        EXPECT_TRUE(script.Ok()) << "line " << script.errorLine << ": " << script.error;
        return RunScript(std::move(script), std::move(options));
    }
    int RunScript(desktop::Script script, desktop::DesktopOptions options = Headless()) {
        if (options.reportDir.empty()) options.reportDir = ReportDir();
        desktop::DesktopLoop loop(m_engine, events, options, std::move(script));
        return loop.Run();
    }
    std::string ReportDir() const { return (m_report.Path() / "report").string(); }

    static desktop::DesktopOptions Headless() {
        desktop::DesktopOptions options;
        options.headless = true;
        options.callSeconds = 0.3;
        return options;
    }

    engine::UiEngine& Engine() { return m_engine; }
    engine::Node& Root() { return *m_root; }

    desktop::HostEvents events;
    StageApplication app;
    std::atomic<int> loginTaps{0};

private:
    TempFolder m_report;
    engine::UiEngine m_engine{engine::AudioEngine::Output::kSilent};
    engine::Node* m_root = nullptr;
};

// A script's exit status and what it printed on standard error.
struct Outcome {
    int status;
    std::string err;
};

template <class TScript>
Outcome RunCaptured(LayoutStage& stage, TScript script) {
    testing::internal::CaptureStderr();
    const int status = stage.RunScript(std::move(script));
    return {status, testing::internal::GetCapturedStderr()};
}

// A script and how its run ends: its exit status and a part of its standard error.
struct ScriptCase {
    const char* script;
    int status;
    const char* message;
};

// Runs the case's script on `stage` and checks how it ended.
inline void ExpectEnd(LayoutStage& stage, const ScriptCase& c) {
    const Outcome run = RunCaptured(stage, std::string(c.script));
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
}
