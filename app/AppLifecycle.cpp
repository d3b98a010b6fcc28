/*
 * Ties the application's start, its move to the background and its return to the engine loop, the
 * audio and a few globals shared with worker threads. Launch publishes the engine and its
 * key-value store, then builds and runs the scene. Going to the background stops the loop and, if
 * the screen is active, stamps a reference time before raising the thread flag; returning restarts
 * the loop, lowers that flag and then refreshes the screen. The flags read together are copied
 * under g_mutexApp, and the slower calls run after it is released.
 */
#include "app/AppLifecycle.h"

#include <memory>

#include "net/MySocket.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/loop/View.h"
#include "platform/engine/scene/Scene.h"
#include "platform/log/PlatformLog.h"
#include "screen/DesignSize.h"
#include "screen/Tolvex.h"
#include "work/NotiSink.h"
#include "work/SharedState.h"

namespace {

constexpr const char* kViewTitle = "TOLVEX";
constexpr float kFrameInterval = 1.0f / 60;
constexpr const char* kBackgroundToast = "음성홍보시스템이 백그라운드로 동작중입니다.";

// The engine as the launch hook stored it, or the one running before the launch.
engine::UiEngine* Engine() {
    return g_pUiEngine ? g_pUiEngine : engine::UiEngine::GetInstance();
}

}  // namespace

AppLifecycle::AppLifecycle() {
    {
        // The inner block ends the lock before the socket set-up below, so no other thread waits
        // on g_mutexApp for that.
        std::lock_guard lock(g_mutexApp);
        g_bTolvexActive = false;
    }
    g_bGlobalThreadEnable = false;
    CMySocket::Init();
}

AppLifecycle::~AppLifecycle() = default;

void AppLifecycle::InitContextAttributes() {
    engine::ContextAttributes attributes;
    attributes.nRedBits = 8;
    attributes.nGreenBits = 8;
    attributes.nBlueBits = 8;
    attributes.nAlphaBits = 8;
    attributes.nDepthBits = 24;
    attributes.nStencilBits = 8;
    attributes.nMultisamplingCount = 0;
    engine::View::SetContextAttributes(attributes);
}

bool AppLifecycle::ApplicationDidFinishLaunching() {
    engine::UiEngine* pEngine = engine::UiEngine::GetInstance();
    // Where the platform supplies no view, the engine makes its own.
    if (!pEngine->GetView())
        pEngine->SetView(std::make_unique<engine::View>(kViewTitle, kDesignSize));
    // The flag is lowered and both globals are filled before createScene() runs, so code reached
    // while the scene is built finds them set.
    g_bGlobalThreadEnable = false;
    g_pUiEngine = pEngine;
    g_pUserKey = &pEngine->GetKeyValueStore();
    pEngine->SetDisplayStats(false);
    pEngine->SetAnimationInterval(kFrameInterval);
    pEngine->GetView()->SetDesignResolutionSize(kDesignSize, engine::ResolutionPolicy::kShowAll);
    pEngine->RunWithScene(Tolvex::createScene());
    return true;
}

void AppLifecycle::ApplicationDidEnterBackground() {
    if (engine::UiEngine* pEngine = Engine()) {
        pEngine->StopLoop();
        pEngine->GetAudioEngine().PauseAll();
    }
    // Copied under one lock, so both values belong to the same moment, and the toast goes out
    // without the mutex held.
    bool bCalled, bActive;
    {
        std::lock_guard lock(g_mutexApp);
        bCalled = g_bCalled;
        bActive = g_bTolvexActive;
    }
    // After a call from the request list the dialer is what sent the application away.
    if (!bCalled) SendScreenToast(kBackgroundToast);
    // An inactive screen leaves the reference time as it was and does not raise the thread flag.
    if (!bActive) return;
    {
        std::lock_guard lock(g_mutexApp);
        g_beforeTime = CMyTime::GetCurrentTimeEx();
    }
    // Only now: the watcher must never poll against the previous reference time.
    g_bGlobalThreadEnable = true;
}

void AppLifecycle::ApplicationWillEnterForeground() {
    if (engine::UiEngine* pEngine = Engine()) {
        pEngine->StartLoop();
        pEngine->GetAudioEngine().ResumeAll();
    }
    PlatformLog("AppLifecycle: enter foreground");
    Tolvex* pScreen;
    bool bActive;
    {
        std::lock_guard lock(g_mutexApp);
        // The mark covers one departure only: the next move to the background shows the toast
        // again unless another call sets it.
        g_bCalled = false;
        bActive = g_bTolvexActive;
        pScreen = g_pTolvex;
    }
    if (!bActive || !pScreen) return;
    g_bGlobalThreadEnable = false;
    pScreen->ReturnToForeground();
}
