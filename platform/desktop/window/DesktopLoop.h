#pragma once
// DesktopLoop: drives the application's engine on the desktop, in a window or headless.
// Each round: window input as touches and typing (or, with F12, for the inspector), the host's
// requests into the overlay (and the dialer's trip to the background and back), one engine frame
// on the application's clock (util/AppClock.h), the script, and a drawing when the picture
// changed. Frames follow at 60 Hz of that clock while something moves; otherwise the loop
// waits until input, a posted callable or the next tenth of a second, so an idle window costs
// next to nothing. The window waits on the wall clock; headless, the loop lets the time pass
// on the application's clock, which on the virtual clock takes no wall time at all. While a
// recording runs, the screen as a screenshot shows it is drawn for it (headless too) whenever it
// changed, at most at the recording's frame rate. UI thread only, except what the engine and the
// host events wake it with.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/desktop/script/HostEvents.h"
#include "platform/desktop/script/ScriptHost.h"
#include "platform/desktop/script/ScriptRunner.h"
#include "platform/desktop/window/DesktopOptions.h"
#include "platform/desktop/window/FlowRecorder.h"
#include "platform/desktop/window/LoopWindow.h"
#include "platform/desktop/window/MouseFinger.h"
#include "platform/desktop/window/NodeLens.h"
#include "platform/desktop/window/Overlay.h"
#include "platform/desktop/window/Presence.h"
#include "platform/desktop/window/RecordingTap.h"
#include "platform/desktop/window/ServerClock.h"
#include "platform/image/Image.h"
#include "platform/render/SceneRenderer.h"

namespace engine {
class UiEngine;
}

namespace desktop {

// What ended a run.
enum class EndCause {
    kApplication,   // the application, by its own path
    kWindowClosed,  // the user closed the window
    kScriptDone,    // the script reached its end, passed or failed
    kStopped,       // Ctrl+C or SIGTERM while a flow was recorded
};

class DesktopLoop : private ScriptHost, private RecordingTap::Source {
public:
    DesktopLoop(engine::UiEngine& engine, HostEvents& events, const DesktopOptions& options,
                std::optional<Script> script);
    ~DesktopLoop() override;

    // Runs in `window` instead of opening one, headless or not: a stand-in with events of
    // its own. Before Run.
    void UseWindow(std::unique_ptr<LoopWindow> window) { m_window = std::move(window); }

    // Runs until the application ends, the window closes or the script is over; the
    // exit status: 0, 1 for a failed script or a recording that could not be written, 2
    // for a script error or no display.
    int Run();
    // Any thread: how many frames the window has shown so far.
    uint64_t GetFramesShown() const { return m_framesShown.load(); }
    const Presence& GetPresence() const { return m_presence; }
    // Empty while the run goes on.
    std::optional<EndCause> GetEndCause() const;

private:
    bool Open();
    void Round();
    // The loop's own reasons to end; the first one counts.
    void End(EndCause cause);
    void HandleWindowEvent(const WindowEvent& event);
    bool Inspect(const WindowEvent& event);
    void HandleHostEvents();
    // Tells the application what a change of its presence calls for.
    void Apply(Presence::Hook hook);
    void StepFrame(double dt);
    void Draw();
    // The window's picture is lost (a resize, an exposure, the way back to the front): the
    // next frame draws it whole.
    void ForgetShown() { m_shownOver.reset(); }
    // The screen as a script sees it, at the view's frame size.
    image::Image RenderScreen();
    // Where the view puts the design area in a frame of that size; empty without a view.
    engine::ShowAll ShowAllIn(const image::Image& frame) const;
    bool IsMoving() const;
    void Sleep(double seconds);
    // Seconds on the application's clock, and on a recording's timeline: a script's
    // advance is a cut there, as on the screen.
    static double Now();
    double RecordingTime() const { return Now() - m_advanced; }
    // False when the recorded flow could not be written (said on standard error).
    bool FinishFlow();

    // RecordingTap::Source
    engine::Size FrameSize() const override;
    uint64_t Signature(int width, int height) override;
    void RenderInto(image::Image& frame) override;

    // ScriptHost
    engine::UiEngine& Engine() override { return m_engine; }
    double Clock() override { return Now(); }
    engine::Size Screen() override;
    void EnterBackground() override;
    void EnterForeground() override;
    void Advance(double seconds) override;
    void Type(const std::string& text) override;
    bool Screenshot(const std::string& file, std::string& error) override;
    bool StartRecording(const std::string& file, std::string& error) override;
    bool StopRecording(std::string& error) override;
    image::Image Capture() override;
    bool HasApplicationEnded() override;
    std::vector<ShadeNotice> Shade() override;

    engine::UiEngine& m_engine;
    HostEvents& m_events;
    DesktopOptions m_options;
    std::unique_ptr<ScriptRunner> m_script;
    std::unique_ptr<LoopWindow> m_window;
    render::SceneRenderer m_renderer;
    Overlay m_overlay;
    NodeLens m_inspector;
    MouseFinger m_finger;

    Presence m_presence;
    std::optional<EndCause> m_endedBy;  // the loop's reason, once it ended the run
    double m_last = 0;                  // the application's clock at the last round, seconds
    double m_started = 0;               // and at the start of the run
    double m_advanced = 0;              // seconds a script's advance moved it on
    double m_movingUntil = 0;           // frames at full rate until then (after input)

    // What the window presented last: the versions of the overlay and the inspector, none
    // once its picture is lost; and --show-damage's outlines, erased next frame.
    std::optional<uint64_t> m_shownOver;
    std::vector<render::PixelRect> m_outlined;
    std::atomic<uint64_t> m_framesShown{0};

    RecordingTap m_tap;
    ServerClock m_serverClock;
    std::unique_ptr<FlowRecorder> m_flow;  // --record-flow's
};

}  // namespace desktop
