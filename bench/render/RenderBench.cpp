// Drawing and presenting the service screen with 100 rows. A whole frame drawn at four sizes,
// in bands on several threads and on one alone, and a frame's time apart, beside a memcpy of
// a frame of that size (the floor a software renderer is measured against); the countdown
// redrawn in place, with the caches warm and cold; presenting a frame on each of the window's
// paths; in a real window: the countdown's tick from the change to the frame shown, the CPU
// an idle window takes (with and without the countdown running), the frames a second while
// the spinner turns, and the time from a touch to the next frame. The window cases need a
// display (bench/run starts a virtual one where there is none). Every wait has a time-out,
// and SIGTERM ends the program (SDL's own handler would turn it into a window close that
// nothing waits for).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/window/DesktopLoop.h"
#include "platform/desktop/window/DesktopWindow.h"
#include "platform/engine/actions/RepeatForever.h"
#include "platform/engine/actions/RotateBy.h"
#include "platform/engine/layout/LayoutLoader.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/loop/View.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/Text.h"
#include "platform/image/Image.h"
#include "platform/render/SceneRenderer.h"
#include "tools/tolvex-layout/LayoutPreview.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kFrameTimeout = 5s;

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
        countdown = static_cast<engine::Text*>(root->FindNodeByName("txt_refresh_time"));
        engine.RunWithScene(std::move(scene));
    }
    engine::UiEngine engine{engine::AudioEngine::Output::kSilent};
    engine::Node* root = nullptr;
    engine::Text* countdown = nullptr;
};

// The four frame sizes of a phone's screens, from the smallest to 4K.
// The service screen's design area in the frame.
engine::ShowAll Fit(const image::Image& frame) {
    return engine::ShowAll::Fit({1080, 1920}, frame.Width(), frame.Height());
}

void FrameSizes(benchmark::internal::Benchmark* b) {
    b->Args({540, 960})->Args({1080, 1920})->Args({1440, 2560})->Args({2160, 3840});
}

// The whole frame drawn, in bands on the machine's helpers or on one thread alone; `paced`:
// one a display's frame apart, as a resize or a fling draws them, the helpers asleep between
// (the third argument: 0 on one thread, 1 in bands).
void DrawServiceScreen(benchmark::State& state, size_t helpers, bool paced = false) {
    ServiceScreen screen;
    render::SceneRenderer renderer(screen.engine.GetTextureCache(), helpers);
    image::Image frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const engine::ShowAll showAll = Fit(frame);
    for (auto _ : state) {
        if (paced) {
            state.PauseTiming();
            std::this_thread::sleep_for(16ms);
            state.ResumeTiming();
        }
        renderer.Draw(*screen.engine.GetRunningScene(), showAll, frame);
        benchmark::DoNotOptimize(frame.Pixel(0, 0));
    }
    state.counters["bands"] = static_cast<double>(renderer.GetLastBands());
}

void BM_DrawServiceScreen(benchmark::State& state) {
    DrawServiceScreen(state, render::BandWorkers::DefaultHelpers());
}
BENCHMARK(BM_DrawServiceScreen)->Apply(FrameSizes)->Unit(benchmark::kMillisecond);

void BM_DrawServiceScreenOnOneThread(benchmark::State& state) {
    DrawServiceScreen(state, 0);
}
BENCHMARK(BM_DrawServiceScreenOnOneThread)->Apply(FrameSizes)->Unit(benchmark::kMillisecond);

void BM_DrawServiceScreenPaced(benchmark::State& state) {
    DrawServiceScreen(state, state.range(2) ? render::BandWorkers::DefaultHelpers() : 0, true);
}
BENCHMARK(BM_DrawServiceScreenPaced)
    ->ArgsProduct({{1080}, {1920}, {0, 1}})
    ->ArgsProduct({{2160}, {3840}, {0, 1}})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

// Writes 64 MB, more than every cache holds: what a second of other programs leaves of them.
void EvictCaches() {
    static std::vector<unsigned char> junk(size_t(64) << 20);
    for (size_t i = 0; i < junk.size(); i += 64) ++junk[i];
    benchmark::DoNotOptimize(junk.data());
}

// The countdown's label takes its next number and the frame is redrawn where it changed;
// `cold`: the caches emptied before each tick, as a window's tick once a second finds them.
void RedrawCountdown(benchmark::State& state, bool cold) {
    ServiceScreen screen;
    render::SceneRenderer renderer(screen.engine.GetTextureCache());
    image::Image frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    engine::Scene& scene = *screen.engine.GetRunningScene();
    const engine::ShowAll showAll = Fit(frame);
    renderer.Redraw(scene, showAll, frame);
    int number = 10;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            EvictCaches();
            state.ResumeTiming();
        }
        screen.countdown->SetString(std::to_string(number = number == 1 ? 10 : number - 1));
        benchmark::DoNotOptimize(renderer.Redraw(scene, showAll, frame).size());
    }
}

void BM_RedrawCountdown(benchmark::State& state) {
    RedrawCountdown(state, false);
}
BENCHMARK(BM_RedrawCountdown)->Apply(FrameSizes)->Unit(benchmark::kMillisecond);

void BM_RedrawCountdownCold(benchmark::State& state) {
    RedrawCountdown(state, true);
}
BENCHMARK(BM_RedrawCountdownCold)
    ->Args({1080, 1920})
    ->Args({2160, 3840})
    ->Unit(benchmark::kMillisecond);

// The floor: one copy of a frame of that size.
void BM_CopyFrame(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0)) * size_t(state.range(1)) * 4;
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyFrame)->Apply(FrameSizes)->Unit(benchmark::kMillisecond);

bool HasDisplay(benchmark::State& state) {
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("no display");
    return false;
}

// SIGTERM ends the program as it would any other; set before SDL starts its video.
void KeepDefaultSignals() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

// The window's present paths by SDL's own switch (its environment variable wins over what
// the application picks): 0 the application's choice, 1 a texture through SDL's renderer, 2
// the window surface without one. SDL's texture path starts only once in a process under
// Mesa's software OpenGL: measure it on its own (--benchmark_filter=Present/2160/3840/1).
const char* const kPathNames[] = {"chosen", "texture", "surface"};

void SetPresentPath(int path) {
    if (path == 0)
        unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    else
        setenv("SDL_FRAMEBUFFER_ACCELERATION", path == 1 ? "1" : "0", 1);
}

// A whole frame of the service screen, drawn into the window's canvas, presented in a window
// of its size.
void BM_Present(benchmark::State& state) {
    if (!HasDisplay(state)) return;
    KeepDefaultSignals();
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int path = static_cast<int>(state.range(2));
    SetPresentPath(path);
    std::string error;
    auto window = desktop::DesktopWindow::Open("present", width, height, "", error);
    SetPresentPath(0);
    if (!window) return state.SkipWithError(error.c_str());
    state.SetLabel(kPathNames[path]);
    ServiceScreen screen;
    render::SceneRenderer renderer(screen.engine.GetTextureCache());
    image::Image* canvas = window->Canvas();
    if (!canvas) return state.SkipWithError("the window has no pixels");
    // SDL falls back to the surface when its texture path does not start (it does not, a
    // second time in one process under Mesa's software OpenGL): run the case on its own.
    if (path == 1 && window->GetPresentPath() != desktop::PresentPath::kTexture)
        return state.SkipWithError("SDL fell back to the window surface");
    renderer.Draw(*screen.engine.GetRunningScene(), Fit(*canvas), *canvas);
    for (auto _ : state) window->Present({});
}
BENCHMARK(BM_Present)
    ->ArgsProduct({{1080}, {1920}, {0, 1, 2}})
    ->ArgsProduct({{2160}, {3840}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// The service screen in a real window of that size, its loop on a thread of its own.
struct WindowRun {
    WindowRun(int width, int height) {
        KeepDefaultSignals();
        desktop::DesktopOptions options;
        options.width = width;
        options.height = height;
        loop.emplace(screen.engine, events, options, std::nullopt);
        thread = std::thread([this] {
            loop->Run();
            ended = true;
        });
    }
    ~WindowRun() {
        screen.engine.RequestEnd();
        thread.join();
    }
    // Waits until the window has shown more than `after` frames; false at the time-out or
    // when the loop has ended.
    bool WaitFrame(uint64_t after) const {
        const auto deadline = Clock::now() + kFrameTimeout;
        while (loop->GetFramesShown() <= after) {
            if (ended || Clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }
    // Runs `change` on the UI thread and waits until it has run.
    bool OnUiThread(std::function<void()> change) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        screen.engine.Post([change, done] {
            change();
            *done = true;
        });
        const auto deadline = Clock::now() + kFrameTimeout;
        while (!*done) {
            if (ended || Clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // CPU time the loop's thread has taken so far.
    double LoopCpuSeconds() {
        clockid_t clock;
        timespec t{};
        if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 ||
            clock_gettime(clock, &t) != 0)
            return 0;
        return t.tv_sec + t.tv_nsec / 1e9;
    }
    // The window is open and has shown its first frame, then nothing for a moment.
    bool Settle(benchmark::State& state) {
        if (!WaitFrame(0)) {
            state.SkipWithError("the window showed no frame");
            return false;
        }
        std::this_thread::sleep_for(1500ms);
        return true;
    }

    ServiceScreen screen;
    desktop::HostEvents events;
    std::optional<desktop::DesktopLoop> loop;
    std::atomic<bool> ended{false};
    std::thread thread;
};

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The countdown's label takes its next number, as the service screen's refresh countdown
// does once a second: from the change on the UI thread to the frame that shows it, drawn and
// presented (the loop's waking up left out).
void BM_CountdownTick(benchmark::State& state) {
    if (!HasDisplay(state)) return;
    WindowRun run(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!run.Settle(state)) return;
    int number = 10;
    auto changed = std::make_shared<std::atomic<Clock::rep>>(0);
    double loopCpu = 0;
    for (auto _ : state) {
        const uint64_t shown = run.loop->GetFramesShown();
        const std::string text = std::to_string(number = number == 1 ? 10 : number - 1);
        changed->store(0);
        run.screen.engine.Post([&run, text, changed] {
            changed->store(Clock::now().time_since_epoch().count());
            run.screen.countdown->SetString(text);
        });
        const double cpu = run.LoopCpuSeconds();
        if (!run.WaitFrame(shown)) return state.SkipWithError("no frame within 5 s");
        const Clock::time_point start{Clock::duration(changed->load())};
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        loopCpu += run.LoopCpuSeconds() - cpu;
        std::this_thread::sleep_for(20ms);
    }
    // The loop's own work for a tick, the X server's left out.
    state.counters["loop_cpu_ms"] = 1000 * loopCpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CountdownTick)
    ->Args({1080, 1920})
    ->Args({2160, 3840})
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Share of one core that the window's process takes over ten seconds with nothing
// happening; with the argument 1 the countdown runs as the service screen runs it (a
// schedule every tenth of a second, the label changing once a second).
void BM_IdleWindowCpu(benchmark::State& state) {
    if (!HasDisplay(state)) return;
    WindowRun run(540, 960);
    if (!run.Settle(state)) return;
    const bool countdown = state.range(0) == 1;
    state.SetLabel(countdown ? "countdown running" : "nothing running");
    if (countdown) {
        auto elapsed = std::make_shared<float>(0.0f);
        run.OnUiThread([&run, elapsed] {
            run.screen.root->Schedule(
                "bench-countdown",
                [&run, elapsed](float dt) {
                    const int before = static_cast<int>(*elapsed);
                    *elapsed += dt;
                    if (static_cast<int>(*elapsed) != before)
                        run.screen.countdown->SetString(
                            std::to_string(10 - static_cast<int>(*elapsed) % 10));
                },
                0.1f);
        });
    }
    for (auto _ : state) {
        const double cpu = ProcessCpuSeconds();
        const auto start = Clock::now();
        std::this_thread::sleep_for(10s);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["core_percent"] = 100 * (ProcessCpuSeconds() - cpu) / wall;
        state.SetIterationTime(wall);
    }
}
BENCHMARK(BM_IdleWindowCpu)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Frames a second while the loading spinner turns over the service screen.
void BM_SpinnerFrameRate(benchmark::State& state) {
    if (!HasDisplay(state)) return;
    WindowRun run(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!run.Settle(state)) return;
    engine::Node* spinner = run.screen.root->FindNodeByName("img_circle_progress");
    run.OnUiThread([&run, spinner] {
        spinner->GetParent()->SetVisible(true);
        spinner->RunAction(std::make_unique<engine::RepeatForever>(
            std::make_unique<engine::RotateBy>(1.0f, 360.0f)));
    });
    std::this_thread::sleep_for(500ms);
    for (auto _ : state) {
        const uint64_t shown = run.loop->GetFramesShown();
        const auto start = Clock::now();
        std::this_thread::sleep_for(3s);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["frames_per_second"] = (run.loop->GetFramesShown() - shown) / wall;
        state.SetIterationTime(wall);
    }
    run.OnUiThread([spinner] { spinner->StopAllActions(); });
}
BENCHMARK(BM_SpinnerFrameRate)
    ->Args({1080, 1920})
    ->Args({2160, 3840})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// A press on a button (its pressed look must show) to the next frame on the screen.
void BM_TouchToFrame(benchmark::State& state) {
    if (!HasDisplay(state)) return;
    WindowRun run(540, 960);
    if (!run.Settle(state)) return;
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
    for (auto _ : state) {
        const uint64_t shown = run.loop->GetFramesShown();
        const auto start = Clock::now();
        push(SDL_MOUSEBUTTONDOWN);
        if (!run.WaitFrame(shown)) return state.SkipWithError("no frame after the press");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        push(SDL_MOUSEBUTTONUP);
        if (!run.WaitFrame(shown + 1)) return state.SkipWithError("no frame after the release");
        // Out of the full-rate time that input starts.
        std::this_thread::sleep_for(50ms);
    }
}
BENCHMARK(BM_TouchToFrame)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
