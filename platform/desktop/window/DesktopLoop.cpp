#include "platform/desktop/window/DesktopLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/desktop/script/ScriptLoader.h"
#include "platform/desktop/window/DesktopWindow.h"
#include "platform/desktop/window/SceneSignature.h"
#include "platform/desktop/window/StopSignal.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/loop/View.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/TextField.h"
#include "util/AppClock.h"

namespace desktop {

namespace {

// While nothing moves the loop still looks in this often: schedules (the refresh
// countdown ticks every tenth of a second) and sounds run on the engine's clock.
constexpr double kIdleWake = 0.1;
// The application's name as the desktop entry writes it; the view's own title is the
// engine's, made where the host supplies no view.
constexpr const char* kWindowTitle = "Tolvex";
// Input keeps frames at full rate this long: a release schedules its action 0.15 s later.
constexpr double kAfterInput = 1.0;

// A frame without a scene to show.
void Clear(image::Image& frame) {
    cairo_t* cr = cairo_create(frame.Surface());
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

// --show-damage's outline, in window pixels.
constexpr double kOutlineWidth = 2;

void Outline(image::Image& frame, const std::vector<render::PixelRect>& rects) {
    cairo_t* cr = cairo_create(frame.Surface());
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_set_line_width(cr, kOutlineWidth);
    for (const render::PixelRect& r : rects)
        cairo_rectangle(cr, r.x + kOutlineWidth / 2, r.y + kOutlineWidth / 2,
                        r.width - kOutlineWidth, r.height - kOutlineWidth);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(frame.Surface());
}

// The SDL window as the loop sees it.
class SdlWindow : public LoopWindow {
public:
    explicit SdlWindow(std::unique_ptr<DesktopWindow> window) : m_window(std::move(window)) {}

    int Width() const override { return m_window->Width(); }
    int Height() const override { return m_window->Height(); }
    std::vector<WindowEvent> Wait(int timeoutMs) override { return m_window->Wait(timeoutMs); }
    void Wake() override { m_window->Wake(); }
    image::Image* Canvas() override { return m_window->Canvas(); }
    void Present(const std::vector<render::PixelRect>& rects) override { m_window->Present(rects); }
    void KeepScreen(bool on) override { m_window->KeepScreen(on); }
    void CopyToClipboard(const std::string& text) override { m_window->CopyToClipboard(text); }

private:
    std::unique_ptr<DesktopWindow> m_window;
};

}  // namespace

double DesktopLoop::Now() {
    return CAppClock::Get().Seconds();
}

DesktopLoop::DesktopLoop(engine::UiEngine& engine, HostEvents& events,
                         const DesktopOptions& options, std::optional<Script> script)
    : m_engine(engine),
      m_events(events),
      m_options(options),
      m_renderer(engine.GetTextureCache()),
      m_finger(engine.GetTouchDispatcher()),
      m_tap(static_cast<RecordingTap::Source&>(*this)),
      m_serverClock(script ? script->controlSocket : "") {
    // On the virtual clock, and under a script on any clock, screenshots are compared: a
    // caret that blinks would never settle.
    if (script || options.virtualClock) engine::TextField::SetCaretBlinks(false);
    if (script)
        m_script =
            std::make_unique<ScriptRunner>(std::move(*script), static_cast<ScriptHost&>(*this),
                                           options.reportDir, options.updateBaselines);
    if (m_script && options.stepScreenshots) m_script->TakeStepScreenshots();
}

DesktopLoop::~DesktopLoop() {
    m_engine.SetWakeHook({});
    m_events.SetWakeHook({});
}

bool DesktopLoop::Open() {
    engine::View* view = m_engine.GetView();
    if (!view) {
        std::fprintf(stderr, "tolvex: the application made no view\n");
        return false;
    }
    int width = m_options.width, height = m_options.height;
    if (!m_window && !m_options.headless) {
        std::string error;
        std::unique_ptr<DesktopWindow> window = DesktopWindow::Open(
            kWindowTitle, width, height,
            m_engine.GetAssetPaths().FullPathFor(DesktopWindow::kIconAsset).string(), error);
        if (!window) {
            std::fprintf(stderr, "tolvex: %s (try --headless)\n", error.c_str());
            return false;
        }
        m_window = std::make_unique<SdlWindow>(std::move(window));
    }
    if (m_window) {
        width = m_window->Width();
        height = m_window->Height();
    }
    view->SetFrameSize({float(width), float(height)});
    auto wake = [this] {
        if (m_window) return m_window->Wake();
        CAppClock::Get().Interrupt();
    };
    m_engine.SetWakeHook(wake);
    m_events.SetWakeHook(wake);
    return true;
}

int DesktopLoop::Run() {
    if (!Open()) return 2;
    if (m_script) {
        engine::Scene* scene = m_engine.GetRunningScene();
        const std::string error = scene ? m_script->CheckAhead(*scene) : "no scene is running";
        if (!error.empty()) {
            std::fprintf(stderr, "tolvex: script %s\n", error.c_str());
            return 2;
        }
    }
    if (!m_options.recordFile.empty()) {
        std::string error;
        if (!m_tap.StartRun(m_options.recordFile, error)) {
            std::fprintf(stderr, "tolvex: --record: %s\n", error.c_str());
            return 2;
        }
    }
    // A recorded flow is finished however the run ends: Ctrl+C and SIGTERM end it by the
    // loop's own path.
    std::optional<StopSignal> stopSignal;
    if (!m_options.flowFile.empty()) {
        std::string error;
        m_flow = FlowRecorder::Start(m_options.flowFile, error);
        if (!m_flow) {
            std::fprintf(stderr, "tolvex: --record-flow: %s\n", error.c_str());
            return 2;
        }
        if (const char* control = std::getenv(kControlSocketVariable); control && *control)
            m_flow->WatchRequests(control);
        stopSignal.emplace();
        m_inspector.SetRecording(true);
    }
    m_last = m_started = Now();
    while (!m_engine.IsEndRequested()) Round();
    // Nothing moves the clock any more: the workers still asleep on it may finish.
    CAppClock::Get().Release();
    // The application may have ended by its own path while the script waited for that.
    if (m_script && !m_script->IsFinished()) m_script->Poll(Now());
    if (m_script)
        m_script->Abandon(m_endedBy == EndCause::kStopped ? "the run was stopped"
                                                          : "the window was closed");
    const bool recorded = m_tap.Finish(RecordingTime()) & FinishFlow();
    m_engine.SetWakeHook({});
    m_events.SetWakeHook({});
    const int status = m_script ? m_script->ExitStatus() : 0;
    // A recording that was asked for and is lost fails the run, as a failed line would.
    return status == 0 && !recorded ? 1 : status;
}

std::optional<EndCause> DesktopLoop::GetEndCause() const {
    if (m_endedBy) return m_endedBy;
    if (m_engine.IsEndRequested()) return EndCause::kApplication;
    return std::nullopt;
}

void DesktopLoop::End(EndCause cause) {
    if (!m_engine.IsEndRequested()) m_endedBy = cause;
    m_engine.RequestEnd();
}

void DesktopLoop::Round() {
    const double interval = m_engine.GetAnimationInterval();
    double wait = IsMoving() ? m_last + interval - Now() : kIdleWake;
    if (m_presence.IsDialing()) wait = std::min(wait, m_presence.CallEnds() - Now());
    Sleep(std::max(wait, 0.0));
    m_serverClock.Share();

    const double now = Now();
    if (StopSignal::Raised() && m_flow) End(EndCause::kStopped);
    StepFrame(now - m_last);
    m_last = now;
    if (m_flow) m_flow->Poll(m_engine, now);
    Apply(m_presence.Tick(now));
    if (m_script && !m_script->IsFinished()) {
        if (m_options.flowTimeout > 0 && now - m_started >= m_options.flowTimeout)
            m_script->TimeUp(m_options.flowTimeout);
        else
            m_script->Poll(now);
        if (m_script->IsFinished() && !m_engine.IsEndRequested()) End(EndCause::kScriptDone);
    }
    Draw();
    m_tap.Tap(RecordingTime());
}

void DesktopLoop::Sleep(double seconds) {
    // Whole milliseconds down, not up: rounding a 16.7 ms frame wait up to 17 caps the window
    // below 60 frames a second.
    const int ms = static_cast<int>(seconds * 1000);
    if (m_window) {
        for (const WindowEvent& event : m_window->Wait(ms)) HandleWindowEvent(event);
        return;
    }
    CAppClock::Get().Pass(seconds);
}

bool DesktopLoop::IsMoving() const {
    return m_engine.GetActionManager().Size() > 0 || Now() < m_movingUntil || m_overlay.IsTimed() ||
           (m_script && !m_script->IsFinished());
}

void DesktopLoop::StepFrame(double dt) {
    m_engine.Step(static_cast<float>(dt));
    // Toasts and notifications come from the frame's callbacks, or from other threads.
    HandleHostEvents();
    m_overlay.Advance(dt, !m_presence.IsAway());
}

void DesktopLoop::HandleWindowEvent(const WindowEvent& event) {
    using Kind = WindowEvent::Kind;
    engine::TouchDispatcher& touches = m_engine.GetTouchDispatcher();
    engine::View* view = m_engine.GetView();
    const engine::Vec2 point = view->FrameToDesign({float(event.x), float(event.y)});
    // A mouse merely passing over the window is no input: the loop stays idle.
    if (event.kind != Kind::kWake && event.kind != Kind::kExposed && event.kind != Kind::kHover)
        m_movingUntil = Now() + kAfterInput;
    if (m_inspector.IsOn() && Inspect(event)) return;
    switch (event.kind) {
        case Kind::kClose:
            End(EndCause::kWindowClosed);
            break;
        case Kind::kResized:
            view->SetFrameSize({float(m_window->Width()), float(m_window->Height())});
            ForgetShown();
            break;
        case Kind::kExposed:
            ForgetShown();
            break;
        case Kind::kMinimized: {
            const Presence::Hook hook = m_presence.WindowMinimised();
            if (m_flow && hook != Presence::Hook::kNone) m_flow->Background(Now());
            Apply(hook);
            break;
        }
        case Kind::kRestored: {
            const Presence::Hook hook = m_presence.WindowRestored();
            if (m_flow && hook != Presence::Hook::kNone) m_flow->Foreground(Now());
            Apply(hook);
            if (!m_presence.IsDialing()) ForgetShown();
            break;
        }
        case Kind::kPress:
            if (m_overlay.BannerContains(
                    event.x, event.y, view->GetShowAllIn(m_window->Width(), m_window->Height()))) {
                m_overlay.DismissBanner();
                break;
            }
            if (m_engine.IsLoopStopped() || m_presence.IsDialing()) break;
            if (m_flow) m_flow->Press(m_engine, point, Now());
            m_finger.Press(point);
            break;
        case Kind::kDrag:
            m_finger.Drag(point);
            break;
        case Kind::kHover:
            break;
        case Kind::kRelease:
            if (!m_finger.Release(point, event.inside)) break;
            if (m_flow) m_flow->Release(m_engine, point, event.inside, Now());
            break;
        case Kind::kText:
            Type(event.text);
            if (m_flow) m_flow->Typed(m_engine);
            break;
        case Kind::kBackspace:
            if (engine::TextField* field = touches.GetFocusedField()) field->DeleteBackward();
            if (m_flow) m_flow->Typed(m_engine);
            break;
        case Kind::kEnter:
            touches.ClearFocus();
            break;
        case Kind::kInspect:
            m_inspector.Toggle();
            m_inspector.PointAt(event.x, event.y);
            // A finger held down lifts off the application.
            m_finger.Cancel();
            break;
        case Kind::kWake:
            break;
    }
}

// While the inspector is on, the mouse and the keyboard are its own: a click names the
// node instead of touching it, and nothing reaches the application as a touch or typing.
bool DesktopLoop::Inspect(const WindowEvent& event) {
    using Kind = WindowEvent::Kind;
    switch (event.kind) {
        case Kind::kPress: {
            m_inspector.PointAt(event.x, event.y);
            m_inspector.Refresh(m_engine);
            const std::string path = m_inspector.GetPath();
            if (path.empty()) return true;
            m_window->CopyToClipboard(path);
            std::printf("inspect: %s\n", path.c_str());
            std::fflush(stdout);
            return true;
        }
        case Kind::kDrag:
        case Kind::kHover:
            m_inspector.PointAt(event.x, event.y);
            return true;
        case Kind::kText:
            if (m_flow && (event.text == "e" || event.text == "s")) {
                engine::Node* node = m_inspector.NodeUnder(m_engine);
                const std::string line = event.text == "s" ? m_flow->ExpectScreenshot()
                                         : node            ? m_flow->ExpectNode(m_engine, *node)
                                                           : std::string();
                if (!line.empty()) m_inspector.ShowAdded(line);
            }
            return true;
        case Kind::kRelease:
        case Kind::kBackspace:
        case Kind::kEnter:
            return true;
        default:
            return false;
    }
}

void DesktopLoop::HandleHostEvents() {
    for (HostEvent& event : m_events.Take()) {
        const auto& texts = event.texts;
        switch (event.kind) {
            case HostEvent::Kind::kToast:
                m_overlay.ShowToast(texts.at(0));
                break;
            case HostEvent::Kind::kNotification:
                m_overlay.ShowNotification(texts.at(0), texts.at(1), texts.at(2));
                break;
            case HostEvent::Kind::kCall:
                if (m_options.callFails) {
                    // A dialer that cannot place the call: the application stays in front.
                    std::printf("call-failed: %s\n", texts.at(0).c_str());
                    std::fflush(stdout);
                    break;
                }
                // The dialer takes the screen and sends the application to the background.
                m_overlay.ShowCall(texts.at(0));
                Apply(m_presence.Dial(Now() + m_options.callSeconds));
                break;
            case HostEvent::Kind::kKeepScreen:
                if (m_window) m_window->KeepScreen(texts.at(0) == "true");
                break;
        }
        if (m_script) m_script->OnHostEvent(event);
    }
}

void DesktopLoop::Apply(Presence::Hook hook) {
    // The call screen shows while the dialer holds the application.
    if (!m_presence.IsDialing() && m_overlay.GetCall()) m_overlay.EndCall();
    switch (hook) {
        case Presence::Hook::kNone:
            return;
        case Presence::Hook::kEnterBackground:
            m_finger.Cancel();
            m_engine.EnterBackground();
            break;
        case Presence::Hook::kEnterForeground:
            ForgetShown();
            m_engine.EnterForeground();
            break;
    }
    HandleHostEvents();
}

engine::ShowAll DesktopLoop::ShowAllIn(const image::Image& frame) const {
    const engine::View* view = m_engine.GetView();
    return view ? view->GetShowAllIn(frame.Width(), frame.Height()) : engine::ShowAll{};
}

engine::Size DesktopLoop::FrameSize() const {
    const engine::View* view = m_engine.GetView();
    return view ? view->GetFrameSize() : engine::Size{};
}

void DesktopLoop::RenderInto(image::Image& frame) {
    engine::Scene* scene = m_engine.GetRunningScene();
    const engine::ShowAll showAll = ShowAllIn(frame);
    if (scene && m_engine.GetView()) {
        m_renderer.Draw(*scene, showAll, frame);
    } else {
        Clear(frame);
    }
    m_overlay.Draw(frame, showAll);
}

uint64_t DesktopLoop::Signature(int width, int height) {
    engine::Scene* scene = m_engine.GetRunningScene();
    uint64_t signature = scene ? SceneSignature(*scene) : 0;
    signature = signature * 31 + m_overlay.GetVersion();
    return signature * 31 + static_cast<uint64_t>(width) * 65536 + height;
}

// Only what changed in the scene is redrawn and presented. The overlay and the inspector are
// drawn whole over the scene, so while either shows anything a frame is redrawn whole.
void DesktopLoop::Draw() {
    if (!m_window || m_presence.Get() == Presence::State::kBackground) return;
    if (m_inspector.IsOn()) m_inspector.Refresh(m_engine);
    engine::Scene* scene = m_engine.GetRunningScene();
    engine::View* view = m_engine.GetView();
    const uint64_t over = m_overlay.GetVersion() * 31 + m_inspector.GetVersion();
    const bool changed = scene && view && m_renderer.HasChanges(*scene);
    if (!changed && m_shownOver == over) return;
    image::Image* canvas = m_window->Canvas();
    if (!canvas) return;
    const bool overlaid =
        m_inspector.IsOn() || m_overlay.GetToast() || m_overlay.GetBanner() || m_overlay.GetCall();
    if (m_shownOver != over || overlaid) m_renderer.Invalidate();
    const engine::ShowAll showAll = ShowAllIn(*canvas);
    std::vector<render::PixelRect> rects;
    if (scene && view) {
        rects = m_renderer.Redraw(*scene, showAll, *canvas, m_outlined);
        if (rects.empty()) return;
    } else {
        Clear(*canvas);
    }
    m_overlay.Draw(*canvas, showAll);
    // The window only: a script's screenshot shows the application as the user sees it.
    m_inspector.Draw(canvas->Surface());
    if (m_options.showDamage) {
        m_outlined = m_renderer.GetChanged();
        Outline(*canvas, m_outlined);
    }
    m_window->Present(rects);
    ++m_framesShown;
    m_shownOver = over;
}

bool DesktopLoop::FinishFlow() {
    if (!m_flow) return true;
    std::string error;
    const bool written = m_flow->Finish(error);
    if (written)
        std::printf("flow: %s\n", m_flow->File().c_str());
    else
        std::fprintf(stderr, "tolvex: --record-flow: %s\n", error.c_str());
    std::fflush(stdout);
    m_flow.reset();
    return written;
}

engine::Size DesktopLoop::Screen() {
    engine::View* view = m_engine.GetView();
    return view ? view->GetDesignResolutionSize() : engine::Size{};
}

void DesktopLoop::EnterBackground() {
    Apply(m_presence.ToBackground());
}

void DesktopLoop::EnterForeground() {
    Apply(m_presence.ToFront());
}

// The application's clock moves on with the frames, so what sleeps on it (the workers'
// gaps, the watcher) wakes on the way, at its time; the loop's next frame starts after it.
void DesktopLoop::Advance(double seconds) {
    const double interval = m_engine.GetAnimationInterval();
    const int steps = std::max(1, static_cast<int>(std::ceil(seconds / interval)));
    for (int i = 0; i < steps && !m_engine.IsEndRequested(); ++i) {
        CAppClock::Get().Skip(seconds / steps);
        m_last += seconds / steps;
        m_advanced += seconds / steps;
        m_serverClock.Share();
        StepFrame(seconds / steps);
    }
}

std::vector<ShadeNotice> DesktopLoop::Shade() {
    std::vector<ShadeNotice> shade;
    for (const Overlay::ShadeEntry& entry : m_overlay.GetShade())
        shade.push_back(
            {{entry.notice.title, entry.notice.text, entry.notice.detail}, entry.posted});
    return shade;
}

void DesktopLoop::Type(const std::string& text) {
    if (engine::TextField* field = m_engine.GetTouchDispatcher().GetFocusedField())
        field->InsertText(text);
}

image::Image DesktopLoop::RenderScreen() {
    const engine::Size size = FrameSize();
    image::Image frame(static_cast<int>(size.width), static_cast<int>(size.height));
    RenderInto(frame);
    return frame;
}

bool DesktopLoop::Screenshot(const std::string& file, std::string& error) {
    return RenderScreen().WritePng(file, error);
}

image::Image DesktopLoop::Capture() {
    return RenderScreen();
}

bool DesktopLoop::StartRecording(const std::string& file, std::string& error) {
    return m_tap.StartScript(file, RecordingTime(), error);
}

bool DesktopLoop::StopRecording(std::string& error) {
    return m_tap.StopScript(RecordingTime(), error);
}

bool DesktopLoop::HasApplicationEnded() {
    return GetEndCause() == EndCause::kApplication;
}

}  // namespace desktop
