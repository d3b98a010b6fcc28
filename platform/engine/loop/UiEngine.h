#pragma once
// UiEngine: the main controller, one per process (GetInstance). It holds the view, the
// running scene, the scheduler, the action manager, the UI-thread queue, the touch
// dispatcher and the services (textures, audio, key-value store, asset paths).
//
// One frame, Step(dt): the scene's on-screen hook when it is new, then the posted
// callables, then the schedules, then the actions, then the sounds, then layout.
// Nodes removed during the frame are destroyed when it is over. The host's loop steps
// frames in real time until RequestEnd; tests call Step with their own clock instead.
// Everything is UI-thread only except Post, RequestEnd, IsEndRequested and SetWakeHook.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/engine/loop/TouchDispatcher.h"
#include "platform/engine/resources/AssetPaths.h"
#include "platform/engine/resources/TextureCache.h"
#include "platform/engine/scene/SceneServices.h"
#include "platform/engine/schedule/ActionManager.h"
#include "platform/engine/schedule/Scheduler.h"
#include "platform/engine/schedule/UiThreadQueue.h"
#include "platform/engine/sound/AudioEngine.h"

namespace engine {

class Application;
class KeyValueStore;
class Node;
class Scene;
class View;

class UiEngine final : public SceneServices {
public:
    // Audio output: a device where one opens unless $TOLVEX_AUDIO is "silent".
    UiEngine();
    explicit UiEngine(AudioEngine::Output audio);
    ~UiEngine();
    UiEngine(const UiEngine&) = delete;
    UiEngine& operator=(const UiEngine&) = delete;

    // The one engine of the process, or null before it exists.
    static UiEngine* GetInstance();

    View* GetView() const { return m_pView.get(); }
    void SetView(std::unique_ptr<View> view);
    float GetAnimationInterval() const { return m_fInterval; }
    void SetAnimationInterval(float seconds);
    bool IsDisplayStats() const { return m_bDisplayStats; }
    void SetDisplayStats(bool display) { m_bDisplayStats = display; }

    // Replaces the running scene (the old one is destroyed after the current frame).
    void RunWithScene(std::unique_ptr<Scene> scene);
    Scene* GetRunningScene() const { return m_pScene.get(); }

    // The application's hooks, called on the UI thread by the host.
    bool Launch(Application& application);
    void EnterBackground();
    void EnterForeground();

    void Step(float dt);
    // A stopped loop runs no frames: posted callables, schedules, actions and sounds wait.
    void StopLoop() { SetLoopStopped(true); }
    void StartLoop() { SetLoopStopped(false); }
    bool IsLoopStopped() const { return m_bStopped.load(); }
    // Any thread: the host's loop ends after the frame in progress, even while stopped.
    void RequestEnd();
    bool IsEndRequested() const { return m_bEndRequested.load(); }
    // For a host that keeps the process after an end (a test program's next scenario).
    void ClearEndRequest() { m_bEndRequested.store(false); }
    // Any thread: runs `callable` once on the UI thread in a later frame, in posting order.
    void Post(std::function<void()> callable);

    // The host's loop: called on the calling thread after every Post, RequestEnd and
    // change of the loop's stopped state, so a loop asleep until its next frame wakes at once.
    void SetWakeHook(std::function<void()> wake);

    uint64_t GetFrameCount() const { return m_nFrames; }
    // Seconds of frames stepped, including the frame in progress.
    double GetTotalTime() const { return m_fTotalTime; }

    Scheduler& GetScheduler() override { return m_scheduler; }
    ActionManager& GetActionManager() override { return m_actions; }
    TouchDispatcher& GetTouchDispatcher() { return m_touches; }
    TextureCache& GetTextureCache() override { return m_textures; }
    AudioEngine& GetAudioEngine() { return m_audio; }
    AssetPaths& GetAssetPaths() override { return m_paths; }
    std::optional<Size> GetDesignSize() const override;
    // Opened on first use, in the writable path, file "settings.kv".
    KeyValueStore& GetKeyValueStore();

    // While a scope is open (a frame, a touch dispatch, a hook), removed nodes are kept
    // alive; they are destroyed when the outermost scope closes.
    class CallbackScope {
    public:
        explicit CallbackScope(UiEngine& engine) : m_engine(engine) { ++m_engine.m_nScopeDepth; }
        ~CallbackScope();
        CallbackScope(const CallbackScope&) = delete;
        CallbackScope& operator=(const CallbackScope&) = delete;

    private:
        UiEngine& m_engine;
    };
    // Destroys the node now, or when the open callback scope closes.
    void Dispose(std::unique_ptr<Node> node) override;

private:
    void SetLoopStopped(bool stopped);
    void Wake();

    AssetPaths m_paths;
    Scheduler m_scheduler;
    ActionManager m_actions;
    UiThreadQueue m_queue;
    TouchDispatcher m_touches{*this};
    TextureCache m_textures{m_paths};
    AudioEngine m_audio;
    std::unique_ptr<KeyValueStore> m_pStore;
    std::unique_ptr<View> m_pView;
    std::unique_ptr<Scene> m_pScene;
    bool m_bSceneEntered = false;
    std::vector<std::unique_ptr<Node>> m_vtDisposed;
    int m_nScopeDepth = 0;

    float m_fInterval = 1.0f / 60;
    bool m_bDisplayStats = false;
    uint64_t m_nFrames = 0;
    double m_fTotalTime = 0;
    std::function<void()> m_wakeHook;  // guarded by m_wakeMutex

    std::atomic<bool> m_bStopped{false};
    std::atomic<bool> m_bEndRequested{false};
    std::mutex m_wakeMutex;
};

}  // namespace engine
