// What recording a flow adds to a frame: the service screen of the shipped layout, its
// countdown ticking, one engine step and a drawing at 540 x 960 a frame, without a recorder
// and with one polled each frame as the loop polls it (the focus compared, the settling
// time looked at). The recorder writes only on the user's actions, never in a frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/desktop/window/FlowRecorder.h"
#include "platform/engine/geometry/ShowAll.h"
#include "platform/engine/layout/LayoutLoader.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/loop/View.h"
#include "platform/engine/scene/Scene.h"
#include "platform/image/Image.h"
#include "platform/render/SceneRenderer.h"
#include "tools/tolvex-layout/LayoutPreview.h"

namespace {

namespace fs = std::filesystem;

// The service screen in a running scene, as the window shows it.
struct ServiceStage {
    ServiceStage() {
        engine.GetAssetPaths().SetSearchPaths({TOLVEX_SOURCE_DIR "/assets"});
        auto view = std::make_unique<engine::View>("TOLVEX", engine::Size{540, 960});
        view->SetDesignResolutionSize({1080, 1920}, engine::ResolutionPolicy::kShowAll);
        engine.SetView(std::move(view));
        auto loaded = engine::LayoutLoader::Load("MainScene.json");
        if (!loaded.root) throw std::runtime_error(loaded.error);
        auto owned = std::make_unique<engine::Scene>();
        root = owned->AddChild(std::move(loaded.root));
        scene = owned.get();
        engine.RunWithScene(std::move(owned));
        LayoutPreview preview(*root);
        preview.Show("panel_tolvex");
        preview.FillSample(20);
        root->GetChildByName("panel_no_touch")->SetVisible(false);
    }

    engine::UiEngine engine{engine::AudioEngine::Output::kSilent};
    engine::Scene* scene = nullptr;
    engine::Node* root = nullptr;
};

fs::path FlowFile() {
    return fs::temp_directory_path() / ("tolvex-flow-bench-" + std::to_string(::getpid()) + ".tvs");
}

void BM_FrameRecordingAFlow(benchmark::State& state) {
    ServiceStage stage;
    LayoutPreview preview(*stage.root);
    render::SceneRenderer renderer(stage.engine.GetTextureCache());
    image::Image frame(540, 960);
    const engine::ShowAll showAll = engine::ShowAll::Fit({1080, 1920}, 540, 960);
    std::string error;
    std::unique_ptr<desktop::FlowRecorder> recorder;
    if (state.range(0) != 0) recorder = desktop::FlowRecorder::Start(FlowFile().string(), error);
    int64_t n = 0;
    for (auto _ : state) {
        preview.SetText("txt_refresh_time", std::to_string(n % 10));
        stage.engine.Step(1.0f / 60);
        if (recorder) recorder->Poll(stage.engine, double(n) / 60);
        renderer.Draw(*stage.scene, showAll, frame);
        ++n;
    }
    if (recorder) recorder->Finish(error);
    fs::remove(FlowFile());
}
BENCHMARK(BM_FrameRecordingAFlow)
    ->ArgName("recording")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// The recorder's share of a frame alone.
void BM_FlowRecorderPoll(benchmark::State& state) {
    ServiceStage stage;
    std::string error;
    auto recorder = desktop::FlowRecorder::Start(FlowFile().string(), error);
    if (!recorder) {
        state.SkipWithError(error.c_str());
        return;
    }
    recorder->Poll(stage.engine, 0);
    int64_t n = 0;
    for (auto _ : state) recorder->Poll(stage.engine, double(++n) / 60);
    recorder->Finish(error);
    fs::remove(FlowFile());
}
BENCHMARK(BM_FlowRecorderPoll);

}  // namespace
