#pragma once
// The shipped main-screen layout running in a silent engine, with the login panel on
// screen and the overlay lifted, for driving the desktop loop without a server. Its
// application object counts the hooks and stops the loop in the background, as the
// application does; the login button counts the releases on it.
#include <gtest/gtest.h>

#include <atomic>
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
        ++nBackground;
        engine::UiEngine::GetInstance()->StopLoop();
    }
    void ApplicationWillEnterForeground() override {
        ++nForeground;
        engine::UiEngine::GetInstance()->StartLoop();
    }
    std::atomic<int> nBackground{0}, nForeground{0};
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
        m_pRoot = scene->AddChild(std::move(loaded.root));
        m_engine.RunWithScene(std::move(scene));
        LayoutPreview(*m_pRoot).Show("panel_login");
        m_pRoot->GetChildByName("panel_no_touch")->SetVisible(false);
        auto* login = dynamic_cast<engine::Widget*>(m_pRoot->FindNodeByName("bt_login"));
        login->AddTouchEventListener([this](engine::Widget*, engine::TouchEventType type) {
            if (type == engine::TouchEventType::kEnded) ++nLoginTaps;
        });
    }

    // Runs a script to its end in the loop; the exit status. Its report (steps and a
    // failure's artefacts) goes to ReportDir() unless the options name another.
    int RunScript(const std::string& text, desktop::DesktopOptions options = Headless()) {
        desktop::Script script = desktop::ParseScript(text);
        EXPECT_TRUE(script.Ok()) << "line " << script.nErrorLine << ": " << script.strError;
        return RunScript(std::move(script), std::move(options));
    }
    int RunScript(desktop::Script script, desktop::DesktopOptions options = Headless()) {
        if (options.strReportDir.empty()) options.strReportDir = ReportDir();
        desktop::DesktopLoop loop(m_engine, events, options, std::move(script));
        return loop.Run();
    }
    std::string ReportDir() const { return (m_report.Path() / "report").string(); }

    static desktop::DesktopOptions Headless() {
        desktop::DesktopOptions options;
        options.bHeadless = true;
        options.fCallSeconds = 0.3;
        return options;
    }

    engine::UiEngine& Engine() { return m_engine; }
    engine::Node& Root() { return *m_pRoot; }

    desktop::HostEvents events;
    StageApplication app;
    std::atomic<int> nLoginTaps{0};

private:
    TempFolder m_report;
    engine::UiEngine m_engine{engine::AudioEngine::Output::kSilent};
    engine::Node* m_pRoot = nullptr;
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
