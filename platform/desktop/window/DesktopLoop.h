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
#include "platform/desktop/window/DesktopWindow.h"
#include "platform/desktop/window/FlowRecorder.h"
#include "platform/desktop/window/NodeLens.h"
#include "platform/desktop/window/Overlay.h"
#include "platform/desktop/window/ScreenRecording.h"
#include "platform/desktop/window/ServerClock.h"
#include "platform/image/Image.h"
#include "platform/render/SceneRenderer.h"

namespace engine {
class UiEngine;
}

namespace desktop {

class DesktopLoop : private ScriptHost {
public:
    DesktopLoop(engine::UiEngine& engine, HostEvents& events, const DesktopOptions& options,
                std::optional<Script> script);
    ~DesktopLoop() override;

    // Runs until the application ends, the window closes or the script is over; the
    // exit status: 0, 1 for a failed script or a recording that could not be written, 2
    // for a script error or no display.
    int Run();
    // Any thread: how many frames the window has shown so far.
    uint64_t GetFramesShown() const { return m_nFramesShown.load(); }

private:
    bool Open();
    void Round();
    void HandleWindowEvent(const WindowEvent& event);
    bool Inspect(const WindowEvent& event);
    void HandleHostEvents();
    void StepFrame(double dt);
    void Draw();
    void RenderInto(image::Image& frame);
    // What the scene and the overlay show in a frame of that size, as one number.
    uint64_t Signature(int width, int height);
    // Draws a frame for the recordings when the picture changed; `force` leaves out the rate.
    void Record(double now, bool force);
    bool FinishRecording(std::unique_ptr<ScreenRecording>& recording, double now,
                         std::string& error);
    // False when one could not be written (said on standard error).
    bool FinishRecordings();
    // False when the recorded flow could not be written (said on standard error).
    bool FinishFlow();
    // The screen as a script sees it, at the view's frame size.
    image::Image RenderScreen();
    // Where the view puts the design area in a frame of that size; empty without a view.
    engine::ShowAll ShowAllIn(const image::Image& frame) const;
    bool IsMoving() const;
    void Sleep(double seconds);
    // Seconds on the application's clock, and on a recording's timeline: a script's
    // advance is a cut there, as on the screen.
    static double Now();
    double RecordingTime() const { return Now() - m_fAdvanced; }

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
    std::unique_ptr<ScriptRunner> m_pScript;
    std::unique_ptr<DesktopWindow> m_pWindow;
    render::SceneRenderer m_renderer;
    Overlay m_overlay;
    NodeLens m_inspector;

    double m_fLast = 0;          // the application's clock at the last round, seconds
    double m_fStarted = 0;       // and at the start of the run
    double m_fAdvanced = 0;      // seconds a script's advance moved it on
    bool m_bBackground = false;  // the application's background hook ran last
    bool m_bTouching = false;    // the mouse button is down on the scene
    bool m_bHostEnded = false;   // the window closed or the script ended the application
    double m_fCallEnds = -1;     // the time at which the dialer gives the application back
    double m_fMovingUntil = 0;   // frames at full rate until then (after input)
    uint64_t m_nDrawn = 0;       // versions of the overlay and inspector last presented
    bool m_bForceDraw = true;
    std::atomic<uint64_t> m_nFramesShown{0};
    std::vector<render::PixelRect> m_vtOutlined;  // --show-damage's outlines, erased next frame

    // Recordings: --record's of the whole run, and the script's (record ... stop-record).
    std::unique_ptr<ScreenRecording> m_pRunRecording;
    std::unique_ptr<ScreenRecording> m_pScriptRecording;
    image::Image m_recordFrame;
    uint64_t m_nRecorded = 0;     // signature of the frame last recorded
    double m_fRecordedAt = -1e9;  // the recording's time it was drawn at
    bool m_bRecordNext = false;   // a recording just started: it needs its first frame
    ServerClock m_serverClock;
    std::unique_ptr<FlowRecorder> m_pFlow;  // --record-flow's
};

}  // namespace desktop
