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

// Returns -1 when the file can't be opened or no line begins with field. The field must include
// its colon, because atol reads from just past it: in "VmRSS:   51200 kB" it skips the blanks,
// reads 51200 and stops at the next space.
long StatusField(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof(line), status))
        if (std::strncmp(line, field, length) == 0) value = std::atol(line + length);
    std::fclose(status);
    return value;
}

long OpenDescriptors() {
    // Opening the directory takes a descriptor itself, which then shows up in the listing and has
    // to be taken off the count again.
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return -1;
    long count = 0;
    while (::readdir(dir)) ++count;
    ::closedir(dir);
    return count - 3;  // ".", ".." and the directory itself
}

// Drives the engine from the calling thread until done() holds, with no time limit of its own. The
// condition is tested before the first frame, so one that is already met costs no step. The short
// sleep between frames gives worker threads time to run.
void StepUntil(engine::UiEngine& engine, const std::function<bool()>& done) {
    while (!done()) {
        engine.Step(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// The globals, the server and its address are set up before the screen is created, since the
// screen's workers take the address from g_pSrvEnv. Login then goes through the real controls, and
// measuring starts only after it.
void BM_Soak(benchmark::State& state) {
    const int cycles = static_cast<int>(state.range(0));
    engine::UiEngine engine(engine::AudioEngine::Output::kSilent);
    auto view = std::make_unique<engine::View>("soak", engine::Size{1080, 1920});
    view->SetDesignResolutionSize({1080, 1920}, engine::ResolutionPolicy::kShowAll);
    engine.SetView(std::move(view));
    engine.GetAssetPaths().AddSearchPath(TOLVEX_SOURCE_DIR "/assets");
    std::string folder = (std::filesystem::temp_directory_path() / "tolvex-soak-XXXXXX").string();
    // mkdtemp replaces the X's inside folder itself, so the string afterwards names the real
    // directory, which remove_all deletes at the end.
    if (::mkdtemp(folder.data())) engine.GetAssetPaths().SetWritablePath(folder);
    g_pUiEngine = &engine;
    g_pUserKey = &engine.GetKeyValueStore();

    DevServer server;
    DevAccount account;
    account.userId = "soak";
    // The account holds a hash while the login below types the plain text, so both literals must
    // be the same password.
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
    Tolvex* screen = g_pTolvex;
    auto node = [&](const char* parentName, const char* name) {
        engine::Node* parent = screen->FindNodeByName(parentName);
        return parent ? parent->GetChildByName(name) : nullptr;
    };
    auto tap = [&](engine::Node* node) {
        // The layout is brought up to date first, because the tap is aimed at the centre of the
        // node's current world box. The node must not be null.
        engine.GetRunningScene()->RefreshLayout();
        engine.GetTouchDispatcher().Tap(node->GetWorldBoundingBox().Center());
    };
    auto overlayDown = [&] { return !screen->FindNodeByName("panel_no_touch")->IsVisible(); };

    // Start-up, login and notice, as the operator goes through them.
    StepUntil(engine, [&] {
        // The position alone does not end the wait: panel_no_touch must be hidden as well before
        // the fields are filled and the button is tapped.
        return node("root", "panel_login")->GetPosition() == engine::Vec2{0, 0} && overlayDown();
    });
    dynamic_cast<engine::TextField*>(node("panel_login", "txt_input_user_id"))->SetString("soak");
    dynamic_cast<engine::TextField*>(node("panel_login", "txt_input_pw"))->SetString("soak-pw");
    tap(node("panel_login", "bt_login"));
    StepUntil(engine, [&] {
        engine::Node* notice = node("root", "panel_notice");
        // The null test makes a frame in which the notice panel is not found count as "not yet"
        // instead of dereferencing it.
        return notice && notice->GetPosition() == engine::Vec2{0, 0} && overlayDown();
    });
    tap(node("panel_notice", "bt_ok"));
    StepUntil(engine, [&] { return screen->IsScheduled("RefreshTime"); });

    // The baseline is read after login and notice, so what start-up allocated is already in it and
    // a difference at the end comes from the refreshes.
    const long rssStart = StatusField("VmRSS:");
    const long fdStart = OpenDescriptors();
    const long threadsStart = StatusField("Threads:");
    double worst = 0, total = 0;
    for (auto _ : state) {
        for (int cycle = 0; cycle < cycles; ++cycle) {
            // Cycle 0 counts too, so 1,000 cycles advance the server 20 times by a minute and
            // 10,000 cycles 200 times.
            if (cycle % 50 == 0) {
                // Time passes at the server: requests arrive and age; the operator handles
                // the oldest so the list stays a working day's length.
                server.Model().AdvanceMinutes(1);
                server.Model().EditAccount("soak", [](DevAccount& a) {
                    // Moves requests from the front of pending until 40 are left, then trims
                    // completed from its front as well. With 100 pending and 10 completed, 60 move
                    // over, completed reaches 70 and its first 30 are dropped. The copy must come
                    // before the erase, which destroys the element.
                    while (a.pending.size() > 40) {
                        a.completed.push_back(a.pending.front());
                        a.pending.erase(a.pending.begin());
                    }
                    while (a.completed.size() > 40) a.completed.erase(a.completed.begin());
                });
            }
            const auto tStart = std::chrono::steady_clock::now();
            screen->RefreshTimeAndAddData();
            // The worker's result is applied on this thread, so frames must keep running until the
            // refresh reports its end. The measured time therefore includes those steps and their
            // 200-microsecond sleeps.
            StepUntil(engine, [&] { return !screen->IsRefreshRunning(); });
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
            worst = std::max(worst, seconds);
            total += seconds;
        }
    }
    // Let the last workers end before counting threads and descriptors.
    WaitForIdleWorkers(std::chrono::seconds(30));
    for (int i = 0; i < 30; ++i)
        engine.Step(1.0f / 60), std::this_thread::sleep_for(std::chrono::milliseconds(10));
    state.counters["rss_start_KiB"] = static_cast<double>(rssStart);
    state.counters["rss_end_KiB"] = static_cast<double>(StatusField("VmRSS:"));
    state.counters["fds_start"] = static_cast<double>(fdStart);
    state.counters["fds_end"] = static_cast<double>(OpenDescriptors());
    state.counters["threads_start"] = static_cast<double>(threadsStart);
    state.counters["threads_end"] = static_cast<double>(StatusField("Threads:"));
    state.counters["refresh_worst_ms"] = worst * 1000;
    // Dividing by cycles alone is right only because the benchmark loop runs once; total would
    // otherwise add up over several iterations.
    state.counters["refresh_mean_ms"] = total * 1000 / cycles;
    engine.RunWithScene(nullptr);
    server.Stop();
    g_pUiEngine = nullptr;
    std::filesystem::remove_all(folder);
}
// The argument is the number of refreshes and Iterations(1) stops the library from repeating the
// run to steady its timing, so the reported time is that of the whole soak.
BENCHMARK(BM_Soak)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
