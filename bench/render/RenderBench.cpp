// Drawing the service screen with 100 rows at the phone's size and at the window's; the
// CPU an idle window takes; the time from a touch to the next frame on the screen. The
// last two need a display (bench/run starts a virtual one where there is none).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/desktop/window/DesktopLoop.h"
#include "platform/engine/layout/LayoutLoader.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/loop/View.h"
#include "platform/engine/scene/Scene.h"
#include "platform/render/Frame.h"
#include "platform/render/SceneRenderer.h"
#include "tools/tolvex-layout/LayoutPreview.h"

namespace {

using namespace std::chrono_literals;

// The service screen of the shipped layout with sample figures and 100 rows in each list.
struct ServiceScreen {
    ServiceScreen() {
        engine.GetAssetPaths().SetSearchPaths({TOLVEX_SOURCE_DIR "/assets"});
        auto view = std::make_unique<engine::View>("TOLVEX", engine::Size{540, 960});
        view->SetDesignResolutionSize({1080, 1920}, engine::ResolutionPolicy::kShowAll);
        engine.SetView(std::move(view));
        auto loaded = engine::LayoutLoader::Load("MainScene.json");
        auto scene = std::make_unique<engine::Scene>();
        root = scene->AddChild(std::move(loaded.root));
        LayoutPreview preview(*root);
        preview.Show("panel_tolvex");
        preview.FillSample(100);
        root->GetChildByName("panel_no_touch")->SetVisible(false);
        engine.RunWithScene(std::move(scene));
    }
    engine::UiEngine engine{engine::AudioEngine::Output::kSilent};
    engine::Node* root = nullptr;
};

void BM_DrawServiceScreen(benchmark::State& state) {
    ServiceScreen screen;
    render::SceneRenderer renderer(screen.engine.GetTextureCache());
    render::Frame frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        renderer.Draw(*screen.engine.GetRunningScene(), {1080, 1920}, frame);
        benchmark::DoNotOptimize(frame.Pixel(0, 0));
    }
}
BENCHMARK(BM_DrawServiceScreen)
    ->Args({1080, 1920})
    ->Args({540, 960})
    ->Unit(benchmark::kMillisecond);

// The service screen in a real window, its loop on a thread of its own; one for the
// whole program.
struct WindowRun {
    static WindowRun& Get() {
        static WindowRun run;
        return run;
    }

    WindowRun() {
        desktop::DesktopOptions options;
        loop.emplace(screen.engine, events, options, std::nullopt);
        thread = std::thread([this] { loop->Run(); });
        while (loop->GetFramesShown() == 0) std::this_thread::sleep_for(1ms);
    }
    ~WindowRun() {
        screen.engine.RequestEnd();
        thread.join();
    }
    ServiceScreen screen;
    desktop::HostEvents events;
    std::optional<desktop::DesktopLoop> loop;
    std::thread thread;
};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

bool HasDisplay(benchmark::State& state) {
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("no display");
    return false;
}

// Share of one core that the window's process takes over ten seconds of nothing
// happening (the service screen's countdown is not running: no application here).
void BM_IdleWindowCpu(benchmark::State& state) {
    if (!HasDisplay(state)) return;
    WindowRun::Get();  // the window, open and idle
    std::this_thread::sleep_for(500ms);
    for (auto _ : state) {
        const double cpu = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(10s);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["core_percent"] = 100 * (ProcessCpuSeconds() - cpu) / wall;
        state.SetIterationTime(wall);
    }
}
BENCHMARK(BM_IdleWindowCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A press on a button (its pressed look must show) to the next frame on the screen.
void BM_TouchToFrame(benchmark::State& state) {
    if (!HasDisplay(state)) return;
    WindowRun& run = WindowRun::Get();
    // The transfer-number button's centre, in window pixels.
    engine::Node* button = run.screen.root->FindNodeByName("bt_transfer_num");
    const engine::Vec2 centre =
        run.screen.engine.GetView()->DesignToFrame(button->GetWorldBoundingBox().Center());
    auto push = [&](Uint32 type) {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = static_cast<int>(centre.x);
        event.button.y = static_cast<int>(centre.y);
        SDL_PushEvent(&event);
    };
    auto waitFrame = [&](uint64_t after) {
        while (run.loop->GetFramesShown() <= after) std::this_thread::yield();
    };
    for (auto _ : state) {
        const uint64_t shown = run.loop->GetFramesShown();
        const auto start = std::chrono::steady_clock::now();
        push(SDL_MOUSEBUTTONDOWN);
        waitFrame(shown);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        push(SDL_MOUSEBUTTONUP);
        waitFrame(shown + 1);
        // Out of the full-rate time that input starts.
        std::this_thread::sleep_for(50ms);
    }
}
BENCHMARK(BM_TouchToFrame)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
