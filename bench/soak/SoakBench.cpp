// A day's worth of refreshes in one run: the main screen on the engine, logged in to the
// development server on loopback, refreshing 10,000 times while call requests keep
// arriving and ageing. Reports resident memory, open descriptors and threads at the start
// and the end, and the worst and mean wall time of a refresh (worker and continuation).
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "devserver/DevServer.h"
#include "devserver/PasswordHash.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/loop/View.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/TextField.h"
#include "protocol/ServerEnv.h"
#include "screen/Tolvex.h"
#include "work/SharedState.h"
#include "work/WorkersInFlight.h"

namespace {

long StatusField(const char* pszField) {
    FILE* pStatus = std::fopen("/proc/self/status", "r");
    if (!pStatus) return -1;
    char szLine[256];
    long nValue = -1;
    const size_t nLength = std::strlen(pszField);
    while (std::fgets(szLine, sizeof(szLine), pStatus))
        if (std::strncmp(szLine, pszField, nLength) == 0) nValue = std::atol(szLine + nLength);
    std::fclose(pStatus);
    return nValue;
}

long OpenDescriptors() {
    DIR* pDir = ::opendir("/proc/self/fd");
    if (!pDir) return -1;
    long nCount = 0;
    while (::readdir(pDir)) ++nCount;
    ::closedir(pDir);
    return nCount - 3;  // ".", ".." and the directory itself
}

void StepUntil(engine::UiEngine& engine, const std::function<bool()>& fnDone) {
    while (!fnDone()) {
        engine.Step(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void BM_Soak(benchmark::State& state) {
    const int nCycles = static_cast<int>(state.range(0));
    engine::UiEngine engine(engine::AudioEngine::Output::kSilent);
    auto view = std::make_unique<engine::View>("soak", engine::Size{1080, 1920});
    view->SetDesignResolutionSize({1080, 1920}, engine::ResolutionPolicy::kShowAll);
    engine.SetView(std::move(view));
    engine.GetAssetPaths().AddSearchPath(TOLVEX_SOURCE_DIR "/assets");
    std::string strFolder =
        (std::filesystem::temp_directory_path() / "tolvex-soak-XXXXXX").string();
    if (::mkdtemp(strFolder.data())) engine.GetAssetPaths().SetWritablePath(strFolder);
    g_pUiEngine = &engine;
    g_pUserKey = &engine.GetKeyValueStore();

    DevServer server;
    DevAccount account;
    account.userId = "soak";
    account.passwordHash = HashPassword("soak-pw");
    account.state = 1;
    account.transferNum = "0212345678";
    account.newRequestsPerMinute = 60;
    server.Model().AddAccount(account);
    server.Model().SetVersions({g_pSrvEnv->m_szAppVersionName});
    if (!server.Start()) {
        state.SkipWithError("no loopback port");
        return;
    }
    std::snprintf(g_pSrvEnv->m_szServerIP, sizeof(g_pSrvEnv->m_szServerIP), "127.0.0.1");
    g_pSrvEnv->m_nServerPort = server.Port();
    {
        std::lock_guard lock(g_mutexApp);
        g_strUserID = "soak";
    }

    engine.RunWithScene(Tolvex::createScene());
    Tolvex* pScreen = g_pTolvex;
    auto node = [&](const char* pszParent, const char* pszName) {
        engine::Node* pParent = pScreen->FindNodeByName(pszParent);
        return pParent ? pParent->GetChildByName(pszName) : nullptr;
    };
    auto tap = [&](engine::Node* pNode) {
        engine.GetRunningScene()->RefreshLayout();
        engine.GetTouchDispatcher().Tap(pNode->GetWorldBoundingBox().Center());
    };
    auto overlayDown = [&] { return !pScreen->FindNodeByName("panel_no_touch")->IsVisible(); };

    // Start-up, login and notice, as the operator goes through them.
    StepUntil(engine, [&] {
        return node("root", "panel_login")->GetPosition() == engine::Vec2{0, 0} && overlayDown();
    });
    dynamic_cast<engine::TextField*>(node("panel_login", "txt_input_user_id"))->SetString("soak");
    dynamic_cast<engine::TextField*>(node("panel_login", "txt_input_pw"))->SetString("soak-pw");
    tap(node("panel_login", "bt_login"));
    StepUntil(engine, [&] {
        engine::Node* pNotice = node("root", "panel_notice");
        return pNotice && pNotice->GetPosition() == engine::Vec2{0, 0} && overlayDown();
    });
    tap(node("panel_notice", "bt_ok"));
    StepUntil(engine, [&] { return pScreen->IsScheduled("RefreshTime"); });

    const long nRssStart = StatusField("VmRSS:");
    const long nFdStart = OpenDescriptors();
    const long nThreadsStart = StatusField("Threads:");
    double fWorst = 0, fTotal = 0;
    for (auto _ : state) {
        for (int nCycle = 0; nCycle < nCycles; ++nCycle) {
            if (nCycle % 50 == 0) {
                // Time passes at the server: requests arrive and age; the operator handles
                // the oldest so the list stays a working day's length.
                server.Model().AdvanceMinutes(1);
                server.Model().EditAccount("soak", [](DevAccount& a) {
                    while (a.pending.size() > 40) {
                        a.completed.push_back(a.pending.front());
                        a.pending.erase(a.pending.begin());
                    }
                    while (a.completed.size() > 40) a.completed.erase(a.completed.begin());
                });
            }
            const auto tStart = std::chrono::steady_clock::now();
            pScreen->RefreshTimeAndAddData();
            StepUntil(engine, [&] { return !pScreen->IsRefreshRunning(); });
            const double fSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
            fWorst = std::max(fWorst, fSeconds);
            fTotal += fSeconds;
        }
    }
    // Let the last workers end before counting threads and descriptors.
    WaitForIdleWorkers(std::chrono::seconds(30));
    for (int i = 0; i < 30; ++i)
        engine.Step(1.0f / 60), std::this_thread::sleep_for(std::chrono::milliseconds(10));
    state.counters["rss_start_KiB"] = static_cast<double>(nRssStart);
    state.counters["rss_end_KiB"] = static_cast<double>(StatusField("VmRSS:"));
    state.counters["fds_start"] = static_cast<double>(nFdStart);
    state.counters["fds_end"] = static_cast<double>(OpenDescriptors());
    state.counters["threads_start"] = static_cast<double>(nThreadsStart);
    state.counters["threads_end"] = static_cast<double>(StatusField("Threads:"));
    state.counters["refresh_worst_ms"] = fWorst * 1000;
    state.counters["refresh_mean_ms"] = fTotal * 1000 / nCycles;
    engine.RunWithScene(nullptr);
    server.Stop();
    g_pUiEngine = nullptr;
    std::filesystem::remove_all(strFolder);
}
BENCHMARK(BM_Soak)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
