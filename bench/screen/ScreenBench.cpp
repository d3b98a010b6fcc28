// UI-thread cost of the main screen: the creation hook on the real layout, one tap
// through the dispatcher to its deferred action, and the refresh continuation over long
// request lists, with the resident memory after many refreshes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/loop/View.h"
#include "platform/engine/scene/Scene.h"
#include "protocol/ServerEnv.h"
#include "screen/Tolvex.h"
#include "work/SharedState.h"

namespace {

engine::UiEngine& Engine() {
    static engine::UiEngine* engine = [] {
        auto* created = new engine::UiEngine(engine::AudioEngine::Output::kSilent);
        auto view = std::make_unique<engine::View>("bench", engine::Size{1080, 1920});
        view->SetDesignResolutionSize({1080, 1920}, engine::ResolutionPolicy::kShowAll);
        created->SetView(std::move(view));
        created->GetAssetPaths().AddSearchPath(TOLVEX_SOURCE_DIR "/assets");
        // A data folder of its own, removed when the benchmark ends.
        static std::string s_folder =
            (std::filesystem::temp_directory_path() / "tolvex-bench-XXXXXX").string();
        if (::mkdtemp(s_folder.data())) {
            created->GetAssetPaths().SetWritablePath(s_folder);
            std::atexit([] { std::filesystem::remove_all(s_folder); });
        }
        g_pUiEngine = created;
        g_pUserKey = &created->GetKeyValueStore();
        // No server: the workers a screen starts fail at once and cost nothing here.
        std::snprintf(g_pSrvEnv->m_szServerIP, sizeof(g_pSrvEnv->m_szServerIP), "127.0.0.1");
        g_pSrvEnv->m_nServerPort = 1;
        return created;
    }();
    return *engine;
}

Tolvex* FreshScreen() {
    Engine().RunWithScene(nullptr);
    Engine().RunWithScene(Tolvex::createScene());
    return g_pTolvex;
}

long ResidentKiB() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kiB = -1;
    while (std::fgets(line, sizeof(line), status))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kiB = std::atol(line + 6);
    std::fclose(status);
    return kiB;
}

void BM_CreationHook(benchmark::State& state) {
    FreshScreen();  // pictures into the texture cache once, as on a second launch
    for (auto _ : state) {
        auto scene = Tolvex::createScene();
        benchmark::DoNotOptimize(scene.get());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreationHook)->Unit(benchmark::kMillisecond);

// The save-password check box: touch began and ended, then the frame 0.15 s later that
// runs its deferred action and unlocks the login form.
void BM_TapToDeferredAction(benchmark::State& state) {
    Tolvex* screen = FreshScreen();
    engine::Node* login = screen->FindNodeByName("panel_login");
    login->SetPosition({0, 0});
    login->SetVisible(true);
    screen->NoTouch(false);
    engine::Node* check = login->GetChildByName("check_save_pw");
    Engine().GetRunningScene()->RefreshLayout();
    const engine::Vec2 point = check->GetWorldBoundingBox().Center();
    auto& touches = Engine().GetTouchDispatcher();
    for (auto _ : state) {
        touches.TouchBegan(1, point);
        touches.TouchEnded(1, point);
        Engine().Step(0.16f);
    }
}
BENCHMARK(BM_TapToDeferredAction)->Unit(benchmark::kMicrosecond);

void FillMaps(int rows) {
    std::lock_guard lock(g_mutexApp);
    g_mapReqConfNo.clear();
    g_mapReqConfComplete.clear();
    for (int i = 0; i < rows; ++i) {
        const CALL_DATA data{"20261224", "093000", "01012345678", std::to_string(i % 90)};
        g_mapReqConfNo[std::to_string(100000 + i)] = data;
        g_mapReqConfComplete[std::to_string(200000 + i)] = data;
    }
    g_strNowStatus = "1";
    g_strRemainPay = "1250000";
    g_strTrasferNum = "0212345678";
    g_strReqConfCount = std::to_string(rows);
    g_strRemainDBCount = "98765";
    g_nResultType = 1;
}

// The refresh continuation as the refresh worker hands it over, with both lists full;
// its frame disposes of the rows it replaced.
void BM_RefreshContinuation(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Tolvex* screen = FreshScreen();
    FillMaps(rows);
    screen->SetListAllData();
    screen->RefreshTimeAndAddData();  // stores the continuation; its worker fails at once
    Continuation refreshDone;
    {
        std::lock_guard lock(g_mutexApp);
        refreshDone = g_pCallFuncTimerOnly;
    }
    // As in use: the spinner up while the worker runs, the continuation (timed, with the
    // disposal of the rows it replaced), then the frames in which the spinner shrinks away.
    auto before = [&] { screen->SetActionCircleProgress(EPopupMode::kOpen); };
    auto cycle = [&] {
        engine::UiEngine::CallbackScope scope(Engine());
        refreshDone();
    };
    auto after = [&] {
        for (int i = 0; i < 10; ++i) Engine().Step(1.0f / 60);
    };
    for (int i = 0; i < 10; ++i) before(), cycle(), after();
    const long afterTen = ResidentKiB();
    for (auto _ : state) {
        state.PauseTiming();
        before();
        state.ResumeTiming();
        cycle();
        state.PauseTiming();
        after();
        state.ResumeTiming();
    }
    // Outside the timed loop: rows, clones and textures must not pile up.
    for (int i = 0; i < 1000; ++i) before(), cycle(), after();
    state.counters["rss_after_10_KiB"] = static_cast<double>(afterTen);
    state.counters["rss_after_1000_more_KiB"] = static_cast<double>(ResidentKiB());
}
BENCHMARK(BM_RefreshContinuation)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
