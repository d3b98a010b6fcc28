#include "platform/desktop/window/DesktopLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/desktop/script/ScriptLoader.h"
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
constexpr int kMouseTouch = 0;
// Of the frames drawn within one slot of the recorder's rate only the last is kept, so
// drawing for it more often would be thrown away.
constexpr double kRecordInterval = 1 / record::RecordOptions{}.maxFramesPerSecond;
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
      m_serverClock(script ? script->controlSocket : "") {
    // On the virtual clock, and under a script on any clock, screenshots are compared: a
    // caret that blinks would never settle.
    if (script || options.bVirtualClock) engine::TextField::SetCaretBlinks(false);
    if (script)
        m_pScript =
            std::make_unique<ScriptRunner>(std::move(*script), static_cast<ScriptHost&>(*this),
                                           options.strReportDir, options.bUpdateBaselines);
    if (m_pScript && options.bStepScreenshots) m_pScript->TakeStepScreenshots();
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
    int width = m_options.nWidth, height = m_options.nHeight;
    if (!m_options.bHeadless) {
        std::string error;
        m_pWindow = DesktopWindow::Open(
            kWindowTitle, width, height,
            m_engine.GetAssetPaths().FullPathFor(DesktopWindow::kIconAsset).string(), error);
        if (!m_pWindow) {
            std::fprintf(stderr, "tolvex: %s (try --headless)\n", error.c_str());
            return false;
        }
        width = m_pWindow->Width();
        height = m_pWindow->Height();
    }
    view->SetFrameSize({float(width), float(height)});
    auto wake = [this] {
        if (m_pWindow) return m_pWindow->Wake();
        CAppClock::Get().Interrupt();
    };
    m_engine.SetWakeHook(wake);
    m_events.SetWakeHook(wake);
    return true;
}

int DesktopLoop::Run() {
    if (!Open()) return 2;
    if (m_pScript) {
        engine::Scene* scene = m_engine.GetRunningScene();
        const std::string error = scene ? m_pScript->CheckAhead(*scene) : "no scene is running";
        if (!error.empty()) {
            std::fprintf(stderr, "tolvex: script %s\n", error.c_str());
            return 2;
        }
    }
    if (!m_options.strRecordFile.empty()) {
        std::string error;
        m_pRunRecording = ScreenRecording::Start(m_options.strRecordFile, error);
        if (!m_pRunRecording) {
            std::fprintf(stderr, "tolvex: --record: %s\n", error.c_str());
            return 2;
        }
        m_bRecordNext = true;
    }
    // A recorded flow is finished however the run ends: Ctrl+C and SIGTERM end it by the
    // loop's own path.
    std::optional<StopSignal> stopSignal;
    if (!m_options.strFlowFile.empty()) {
        std::string error;
        m_pFlow = FlowRecorder::Start(m_options.strFlowFile, error);
        if (!m_pFlow) {
            std::fprintf(stderr, "tolvex: --record-flow: %s\n", error.c_str());
            return 2;
        }
        if (const char* control = std::getenv(kControlSocketVariable); control && *control)
            m_pFlow->WatchRequests(control);
        stopSignal.emplace();
        m_inspector.SetRecording(true);
    }
    m_fLast = m_fStarted = Now();
    while (!m_engine.IsEndRequested()) Round();
    // Nothing moves the clock any more: the workers still asleep on it may finish.
    CAppClock::Get().Release();
    // The application may have ended by its own path while the script waited for that.
    if (m_pScript && !m_pScript->IsFinished()) m_pScript->Poll(Now());
    if (m_pScript) m_pScript->Abandon("the window was closed");
    const bool recorded = FinishRecordings() & FinishFlow();
    m_engine.SetWakeHook({});
    m_events.SetWakeHook({});
    const int status = m_pScript ? m_pScript->ExitStatus() : 0;
    // A recording that was asked for and is lost fails the run, as a failed line would.
    return status == 0 && !recorded ? 1 : status;
}

void DesktopLoop::Round() {
    const double interval = m_engine.GetAnimationInterval();
    double wait = IsMoving() ? m_fLast + interval - Now() : kIdleWake;
    if (m_fCallEnds >= 0) wait = std::min(wait, m_fCallEnds - Now());
    Sleep(std::max(wait, 0.0));
    m_serverClock.Share();

    const double now = Now();
    if (StopSignal::Raised() && m_pFlow) {
        m_bHostEnded = true;
        m_engine.RequestEnd();
    }
    StepFrame(now - m_fLast);
    m_fLast = now;
    if (m_pFlow) m_pFlow->Poll(m_engine, now);
    if (m_fCallEnds >= 0 && now >= m_fCallEnds) {
        m_fCallEnds = -1;
        m_overlay.EndCall();
        EnterForeground();
    }
    if (m_pScript && !m_pScript->IsFinished()) {
        if (m_options.fFlowTimeout > 0 && now - m_fStarted >= m_options.fFlowTimeout)
            m_pScript->TimeUp(m_options.fFlowTimeout);
        else
            m_pScript->Poll(now);
        if (m_pScript->IsFinished() && !m_engine.IsEndRequested()) {
            m_bHostEnded = true;
            m_engine.RequestEnd();
        }
    }
    Draw();
    Record(RecordingTime(), false);
}

void DesktopLoop::Sleep(double seconds) {
    // Whole milliseconds down, not up: rounding a 16.7 ms frame wait up to 17 caps the window
    // below 60 frames a second.
    const int ms = static_cast<int>(seconds * 1000);
    if (m_pWindow) {
        for (const WindowEvent& event : m_pWindow->Wait(ms)) HandleWindowEvent(event);
        return;
    }
    CAppClock::Get().Pass(seconds);
}

bool DesktopLoop::IsMoving() const {
    return m_engine.GetActionManager().Size() > 0 || Now() < m_fMovingUntil ||
           m_overlay.IsTimed() || (m_pScript && !m_pScript->IsFinished());
}

void DesktopLoop::StepFrame(double dt) {
    m_engine.Step(static_cast<float>(dt));
    // Toasts and notifications come from the frame's callbacks, or from other threads.
    HandleHostEvents();
    m_overlay.Advance(dt, !m_bBackground);
}

void DesktopLoop::HandleWindowEvent(const WindowEvent& event) {
    using Kind = WindowEvent::Kind;
    engine::TouchDispatcher& touches = m_engine.GetTouchDispatcher();
    engine::View* view = m_engine.GetView();
    const engine::Vec2 point = view->FrameToDesign({float(event.x), float(event.y)});
    // A mouse merely passing over the window is no input: the loop stays idle.
    if (event.kind != Kind::kWake && event.kind != Kind::kExposed && event.kind != Kind::kHover)
        m_fMovingUntil = Now() + kAfterInput;
    if (m_inspector.IsOn() && Inspect(event)) return;
    switch (event.kind) {
        case Kind::kClose:
            m_bHostEnded = true;
            m_engine.RequestEnd();
            break;
        case Kind::kResized:
            view->SetFrameSize({float(m_pWindow->Width()), float(m_pWindow->Height())});
            m_bForceDraw = true;
            break;
        case Kind::kExposed:
            m_bForceDraw = true;
            break;
        case Kind::kMinimized:
            if (m_fCallEnds >= 0) break;
            if (m_pFlow && !m_bBackground) m_pFlow->Background(Now());
            EnterBackground();
            break;
        case Kind::kRestored:
            if (m_fCallEnds >= 0) break;
            if (m_pFlow && m_bBackground) m_pFlow->Foreground(Now());
            EnterForeground();
            m_bForceDraw = true;
            break;
        case Kind::kPress:
            if (m_overlay.BannerContains(
                    event.x, event.y,
                    view->GetShowAllIn(m_pWindow->Width(), m_pWindow->Height()))) {
                m_overlay.DismissBanner();
                break;
            }
            if (m_engine.IsLoopStopped() || m_overlay.GetCall()) break;
            m_bTouching = true;
            if (m_pFlow) m_pFlow->Press(m_engine, point, Now());
            touches.TouchBegan(kMouseTouch, point);
            break;
        case Kind::kDrag:
            if (m_bTouching) touches.TouchMoved(kMouseTouch, point);
            break;
        case Kind::kHover:
            break;
        case Kind::kRelease:
            if (!m_bTouching) break;
            m_bTouching = false;
            if (event.bInside)
                touches.TouchEnded(kMouseTouch, point);
            else
                touches.TouchCanceled(kMouseTouch);
            if (m_pFlow) m_pFlow->Release(m_engine, point, event.bInside, Now());
            break;
        case Kind::kText:
            Type(event.strText);
            if (m_pFlow) m_pFlow->Typed(m_engine);
            break;
        case Kind::kBackspace:
            if (engine::TextField* field = touches.GetFocusedField()) field->DeleteBackward();
            if (m_pFlow) m_pFlow->Typed(m_engine);
            break;
        case Kind::kEnter:
            touches.ClearFocus();
            break;
        case Kind::kInspect:
            m_inspector.Toggle();
            m_inspector.PointAt(event.x, event.y);
            // A finger held down lifts off the application.
            if (m_bTouching) touches.TouchCanceled(kMouseTouch);
            m_bTouching = false;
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
            m_pWindow->CopyToClipboard(path);
            std::printf("inspect: %s\n", path.c_str());
            std::fflush(stdout);
            return true;
        }
        case Kind::kDrag:
        case Kind::kHover:
            m_inspector.PointAt(event.x, event.y);
            return true;
        case Kind::kText:
            if (m_pFlow && (event.strText == "e" || event.strText == "s")) {
                engine::Node* node = m_inspector.NodeUnder(m_engine);
                const std::string line = event.strText == "s" ? m_pFlow->ExpectScreenshot()
                                         : node               ? m_pFlow->ExpectNode(m_engine, *node)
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
                if (m_options.bCallFails) {
                    // A dialer that cannot place the call: the application stays in front.
                    std::printf("call-failed: %s\n", texts.at(0).c_str());
                    std::fflush(stdout);
                    break;
                }
                // The dialer takes the screen and sends the application to the background.
                m_overlay.ShowCall(texts.at(0));
                EnterBackground();
                m_fCallEnds = Now() + m_options.fCallSeconds;
                break;
            case HostEvent::Kind::kKeepScreen:
                if (m_pWindow) m_pWindow->KeepScreen(texts.at(0) == "true");
                break;
        }
        if (m_pScript) m_pScript->OnHostEvent(event);
    }
}

engine::ShowAll DesktopLoop::ShowAllIn(const image::Image& frame) const {
    const engine::View* view = m_engine.GetView();
    return view ? view->GetShowAllIn(frame.Width(), frame.Height()) : engine::ShowAll{};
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
    if (!m_pWindow || (m_bBackground && !m_overlay.GetCall())) return;
    if (m_inspector.IsOn()) m_inspector.Refresh(m_engine);
    engine::Scene* scene = m_engine.GetRunningScene();
    engine::View* view = m_engine.GetView();
    const uint64_t over = m_overlay.GetVersion() * 31 + m_inspector.GetVersion();
    const bool changed = scene && view && m_renderer.HasChanges(*scene);
    if (!changed && over == m_nDrawn && !m_bForceDraw) return;
    image::Image* canvas = m_pWindow->Canvas();
    if (!canvas) return;
    const bool overlaid =
        m_inspector.IsOn() || m_overlay.GetToast() || m_overlay.GetBanner() || m_overlay.GetCall();
    if (m_bForceDraw || over != m_nDrawn || overlaid) m_renderer.Invalidate();
    const engine::ShowAll showAll = ShowAllIn(*canvas);
    std::vector<render::PixelRect> rects;
    if (scene && view) {
        rects = m_renderer.Redraw(*scene, showAll, *canvas, m_vtOutlined);
        if (rects.empty()) return;
    } else {
        Clear(*canvas);
    }
    m_overlay.Draw(*canvas, showAll);
    // The window only: a script's screenshot shows the application as the user sees it.
    m_inspector.Draw(canvas->Surface());
    if (m_options.bShowDamage) {
        m_vtOutlined = m_renderer.GetChanged();
        Outline(*canvas, m_vtOutlined);
    }
    m_pWindow->Present(rects);
    ++m_nFramesShown;
    m_nDrawn = over;
    m_bForceDraw = false;
}

// A frame of its own, as a screenshot draws it: the window's may carry the inspector, and
// headless nothing else is drawn. The recorder copies it and encodes on its worker.
void DesktopLoop::Record(double now, bool force) {
    if (!m_pRunRecording && !m_pScriptRecording) return;
    if (!force && !m_bRecordNext && now - m_fRecordedAt < kRecordInterval) return;
    const engine::View* view = m_engine.GetView();
    const engine::Size size = view ? view->GetFrameSize() : engine::Size{};
    const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    if (width <= 0 || height <= 0) return;
    const uint64_t signature = Signature(width, height);
    if (signature == m_nRecorded && !m_bRecordNext) return;
    if (m_recordFrame.Width() != width || m_recordFrame.Height() != height)
        m_recordFrame = image::Image(width, height);
    RenderInto(m_recordFrame);
    for (ScreenRecording* recording : {m_pRunRecording.get(), m_pScriptRecording.get()})
        if (recording) recording->AddFrame(m_recordFrame, now);
    m_nRecorded = signature;
    m_fRecordedAt = now;
    m_bRecordNext = false;
}

bool DesktopLoop::FinishRecording(std::unique_ptr<ScreenRecording>& recording, double now,
                                  std::string& error) {
    const bool written = recording->Finish(now, error);
    if (written) {
        std::printf("recording: %s\n", recording->File().c_str());
        std::fflush(stdout);
    }
    recording.reset();
    return written;
}

// What the script left recording, and --record's, end with the last picture shown.
bool DesktopLoop::FinishRecordings() {
    const double now = RecordingTime();
    Record(now, true);
    bool written = true;
    for (auto* recording : {&m_pScriptRecording, &m_pRunRecording}) {
        std::string error;
        if (*recording && !FinishRecording(*recording, now, error)) {
            std::fprintf(stderr, "tolvex: recording: %s\n", error.c_str());
            written = false;
        }
    }
    return written;
}

bool DesktopLoop::FinishFlow() {
    if (!m_pFlow) return true;
    std::string error;
    const bool written = m_pFlow->Finish(error);
    if (written)
        std::printf("flow: %s\n", m_pFlow->File().c_str());
    else
        std::fprintf(stderr, "tolvex: --record-flow: %s\n", error.c_str());
    std::fflush(stdout);
    m_pFlow.reset();
    return written;
}

engine::Size DesktopLoop::Screen() {
    engine::View* view = m_engine.GetView();
    return view ? view->GetDesignResolutionSize() : engine::Size{};
}

void DesktopLoop::EnterBackground() {
    if (m_bBackground) return;
    m_bBackground = true;
    if (m_bTouching) m_engine.GetTouchDispatcher().TouchCanceled(kMouseTouch);
    m_bTouching = false;
    m_engine.EnterBackground();
    HandleHostEvents();
}

void DesktopLoop::EnterForeground() {
    if (!m_bBackground) return;
    m_bBackground = false;
    m_bForceDraw = true;
    m_engine.EnterForeground();
    HandleHostEvents();
}

// The application's clock moves on with the frames, so what sleeps on it (the workers'
// gaps, the watcher) wakes on the way, at its time; the loop's next frame starts after it.
void DesktopLoop::Advance(double seconds) {
    const double interval = m_engine.GetAnimationInterval();
    const int steps = std::max(1, static_cast<int>(std::ceil(seconds / interval)));
    for (int i = 0; i < steps && !m_engine.IsEndRequested(); ++i) {
        CAppClock::Get().Skip(seconds / steps);
        m_fLast += seconds / steps;
        m_fAdvanced += seconds / steps;
        m_serverClock.Share();
        StepFrame(seconds / steps);
    }
}

std::vector<ShadeNotice> DesktopLoop::Shade() {
    std::vector<ShadeNotice> shade;
    for (const Overlay::ShadeEntry& entry : m_overlay.GetShade())
        shade.push_back(
            {{entry.notice.strTitle, entry.notice.strText, entry.notice.strDetail}, entry.nPosted});
    return shade;
}

void DesktopLoop::Type(const std::string& text) {
    if (engine::TextField* field = m_engine.GetTouchDispatcher().GetFocusedField())
        field->InsertText(text);
}

image::Image DesktopLoop::RenderScreen() {
    const engine::View* view = m_engine.GetView();
    const engine::Size size = view ? view->GetFrameSize() : engine::Size{};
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
    m_pScriptRecording = ScreenRecording::Start(file, error);
    if (!m_pScriptRecording) return false;
    // Its first frame is the screen as the line found it.
    m_bRecordNext = true;
    Record(RecordingTime(), true);
    return true;
}

bool DesktopLoop::StopRecording(std::string& error) {
    const double now = RecordingTime();
    Record(now, true);
    return FinishRecording(m_pScriptRecording, now, error);
}

bool DesktopLoop::HasApplicationEnded() {
    return m_engine.IsEndRequested() && !m_bHostEnded;
}

}  // namespace desktop
