// The native start-up entry of the host activity: it creates the one application object
// and launches it on the calling thread, which becomes the UI thread. A repeated call
// replaces the application; the engine stays, so nothing a worker of the earlier
// application still reaches is freed.
#include "app/StartUp.h"

#include <jni.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>

#include "app/AppLifecycle.h"
#include "app/AssetFolder.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/scene/Scene.h"
#include "platform/log/PlatformLog.h"
#include "protocol/ServerEnv.h"
#include "work/WorkersInFlight.h"

namespace {

// Long enough for an exchange that is under way to end by its own time-outs.
constexpr std::chrono::seconds kShutDownWait{12};

// The engine lives until the process ends: detached workers and the watcher may post to
// it to the very last moment.
engine::UiEngine& ProcessEngine() {
    if (engine::UiEngine* pRunning = engine::UiEngine::GetInstance()) return *pRunning;
    auto* pEngine = new engine::UiEngine();
    const char* pszAssets = std::getenv("TOLVEX_ASSETS_DIR");
    pEngine->GetAssetPaths().AddSearchPath(pszAssets && *pszAssets ? pszAssets
                                                                   : DefaultAssetFolder());
    return *pEngine;
}

std::unique_ptr<AppLifecycle>& Application() {
    static std::unique_ptr<AppLifecycle> s_pApplication;
    return s_pApplication;
}

}  // namespace

void StartApplication() {
    if (g_SrvEnv.m_szBuildModel[0] == '\0' && g_SrvEnv.m_szAppVersionCode[0] == '\0')
        PlatformLog("startUp: no device data from the host yet; the defaults stand");
    engine::UiEngine& engine = ProcessEngine();
    // The earlier screen goes before the new one is built, so the new one becomes the
    // screen that the foreground hook reaches.
    engine.RunWithScene(nullptr);
    Application().reset();
    Application() = std::make_unique<AppLifecycle>();
    engine.Launch(*Application());
}

extern "C" JNIEXPORT void JNICALL Java_com_tolvex_app_HostActivity_startUp(JNIEnv* /*env*/,
                                                                           jclass /*cls*/) {
    try {
        StartApplication();
    } catch (const std::exception& error) {
        PlatformLog("startUp failed: %s", error.what());
    }
}

extern "C" JNIEXPORT void JNICALL Java_com_tolvex_app_HostActivity_shutDown(JNIEnv* /*env*/,
                                                                            jclass /*cls*/) {
    if (!WaitForIdleWorkers(kShutDownWait))
        PlatformLog("shutDown: workers still running after %lld s",
                    static_cast<long long>(kShutDownWait.count()));
}
