/*
 * Runs the frames and owns the running scene together with the nodes waiting to be destroyed.
 * Launch, the background and foreground hooks, Step and the touch dispatcher each open a
 * CallbackScope; nodes given to Dispose meanwhile gather in m_vtDisposed and die when the
 * outermost scope closes, so a callback can remove the node it runs on. Post, RequestEnd and the
 * loop switches store their change first and call Wake after, so the woken host finds it.
 */
#include "platform/engine/loop/UiEngine.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/engine/loop/Application.h"
#include "platform/engine/loop/View.h"
#include "platform/engine/resources/KeyValueStore.h"
#include "platform/engine/scene/Scene.h"

namespace engine {

namespace {

std::atomic<UiEngine*> g_pInstance{nullptr};

AudioEngine::Output AudioFromEnvironment() {
    const char* choice = std::getenv("TOLVEX_AUDIO");
    return choice && std::strcmp(choice, "silent") == 0 ? AudioEngine::Output::kSilent
                                                        : AudioEngine::Output::kDeviceIfAvailable;
}

// Calls the on-screen hook on a subtree, parents first.
void EnterSubtree(Node& node) {
    node.OnEnterTransitionDidFinish();
    // By index: a hook may add children.
    for (size_t i = 0; i < node.GetChildrenCount(); ++i) EnterSubtree(*node.GetChildren()[i]);
}

}  // namespace

UiEngine::UiEngine() : UiEngine(AudioFromEnvironment()) {}

UiEngine::UiEngine(AudioEngine::Output audio) : m_audio(m_paths, audio) {
    UiEngine* expected = nullptr;
    // Claims the slot only while it is empty. A second engine throws before Register, and its
    // destructor does not run, so the first one stays in place.
    if (!g_pInstance.compare_exchange_strong(expected, this))
        throw std::logic_error("only one UiEngine may exist at a time");
    Register(this);
}

UiEngine::~UiEngine() {
    // Nodes first: their destructors still reach the scheduler and the action manager.
    m_pScene.reset();
    m_vtDisposed.clear();
    Register(nullptr);
    g_pInstance.store(nullptr);
}

UiEngine* UiEngine::GetInstance() {
    return g_pInstance.load();
}

void UiEngine::SetView(std::unique_ptr<View> view) {
    m_pView = std::move(view);
}

std::optional<Size> UiEngine::GetDesignSize() const {
    if (!m_pView) return std::nullopt;
    return m_pView->GetDesignResolutionSize();
}

void UiEngine::SetAnimationInterval(float seconds) {
    // Zero or a negative value leaves the interval as it was.
    if (seconds > 0) m_fInterval = seconds;
}

void UiEngine::RunWithScene(std::unique_ptr<Scene> scene) {
    if (m_pView && scene) scene->SetContentSize(m_pView->GetDesignResolutionSize());
    // The old scene goes through Dispose because this call may come from one of its own callbacks.
    // A null scene leaves nothing running.
    if (m_pScene) Dispose(std::unique_ptr<Node>(std::move(m_pScene)));
    m_pScene = std::move(scene);
    m_bSceneEntered = false;
}

bool UiEngine::Launch(Application& application) {
    CallbackScope scope(*this);
    application.InitContextAttributes();
    return application.ApplicationDidFinishLaunching();
}

void UiEngine::EnterBackground() {
    CallbackScope scope(*this);
    if (auto* application = Application::GetInstance())
        application->ApplicationDidEnterBackground();
}

void UiEngine::EnterForeground() {
    CallbackScope scope(*this);
    if (auto* application = Application::GetInstance())
        application->ApplicationWillEnterForeground();
}

void UiEngine::Step(float dt) {
    // A stopped loop does not advance the clock or the frame count either.
    if (m_bStopped.load()) return;
    if (dt < 0) dt = 0;
    CallbackScope scope(*this);
    // The engine clock includes the frame being run, so its callbacks see "now".
    m_fTotalTime += dt;
    if (m_pScene && !m_bSceneEntered) {
        // Set before the hooks run: a hook may call RunWithScene, which clears the flag for the
        // new scene. Setting it afterwards would mark that scene as entered, and its hook would be
        // skipped.
        m_bSceneEntered = true;
        EnterSubtree(*m_pScene);
    }
    m_queue.RunPending();
    m_scheduler.Update(dt);
    m_actions.Update(dt);
    m_audio.Update(dt);
    if (m_pScene) m_pScene->RefreshLayout();
    ++m_nFrames;
}

void UiEngine::SetLoopStopped(bool stopped) {
    m_bStopped.store(stopped);
    Wake();
}

void UiEngine::RequestEnd() {
    m_bEndRequested.store(true);
    Wake();
}

void UiEngine::Post(std::function<void()> callable) {
    m_queue.Post(std::move(callable));
    Wake();
}

void UiEngine::Wake() {
    std::function<void()> hook;
    {
        // The hook is copied under the lock but called outside it, since a hook that calls
        // SetWakeHook would otherwise block on the same mutex.
        std::lock_guard lock(m_wakeMutex);
        hook = m_wakeHook;
    }
    if (hook) hook();
}

void UiEngine::SetWakeHook(std::function<void()> wake) {
    std::lock_guard lock(m_wakeMutex);
    m_wakeHook = std::move(wake);
}

KeyValueStore& UiEngine::GetKeyValueStore() {
    // The path is read once, here, so a writable path set after the first use does not move the
    // store.
    if (!m_pStore)
        m_pStore = std::make_unique<KeyValueStore>(m_paths.GetWritablePath() / "settings.kv");
    return *m_pStore;
}

UiEngine::CallbackScope::~CallbackScope() {
    if (--m_engine.m_nScopeDepth > 0) return;
    // Destructors may dispose of more nodes; keep going until none is left.
    ++m_engine.m_nScopeDepth;
    while (!m_engine.m_vtDisposed.empty()) {
        // The depth is held above zero during the cleanup, so a destructor that calls Dispose adds
        // to the now empty member list while this batch is being destroyed, and the loop takes it
        // in the next round.
        auto batch = std::move(m_engine.m_vtDisposed);
        m_engine.m_vtDisposed.clear();
        batch.clear();
    }
    --m_engine.m_nScopeDepth;
}

void UiEngine::Dispose(std::unique_ptr<Node> node) {
    if (!node) return;
    if (m_nScopeDepth > 0)
        m_vtDisposed.push_back(std::move(node));
    else
        node.reset();
}

}  // namespace engine
