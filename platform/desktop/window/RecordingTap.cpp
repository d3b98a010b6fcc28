#include "platform/desktop/window/RecordingTap.h"

#include <cstdio>

#include "platform/desktop/record/RecordOptions.h"

namespace desktop {

namespace {

// Of the frames drawn within one slot of the recorder's rate only the last is kept, so
// drawing for it more often would be thrown away.
constexpr double kInterval = 1 / record::RecordOptions{}.maxFramesPerSecond;

}  // namespace

bool RecordingTap::StartRun(const std::string& file, std::string& error) {
    m_run = ScreenRecording::Start(file, error);
    if (!m_run) return false;
    m_needsFirst = true;
    return true;
}

bool RecordingTap::StartScript(const std::string& file, double now, std::string& error) {
    m_script = ScreenRecording::Start(file, error);
    if (!m_script) return false;
    m_needsFirst = true;
    Take(now, true);
    return true;
}

bool RecordingTap::StopScript(double now, std::string& error) {
    if (!m_script) {
        error = "no recording runs";
        return false;
    }
    Take(now, true);
    return End(m_script, now, error);
}

// A frame of its own, as a screenshot draws it: the window's may carry the inspector, and
// headless nothing else is drawn. The recorder copies it and encodes on its worker.
void RecordingTap::Take(double now, bool force) {
    if (!m_run && !m_script) return;
    if (!force && !m_needsFirst && now - m_recordedAt < kInterval) return;
    const engine::Size size = m_source.FrameSize();
    const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    if (width <= 0 || height <= 0) return;
    const uint64_t signature = m_source.Signature(width, height);
    if (signature == m_recorded && !m_needsFirst) return;
    if (m_frame.Width() != width || m_frame.Height() != height)
        m_frame = image::Image(width, height);
    m_source.RenderInto(m_frame);
    for (ScreenRecording* recording : {m_run.get(), m_script.get()})
        if (recording) recording->AddFrame(m_frame, now);
    m_recorded = signature;
    m_recordedAt = now;
    m_needsFirst = false;
}

bool RecordingTap::End(std::unique_ptr<ScreenRecording>& recording, double now,
                       std::string& error) {
    const bool written = recording->Finish(now, error);
    if (written) {
        std::printf("recording: %s\n", recording->File().c_str());
        std::fflush(stdout);
    }
    recording.reset();
    return written;
}

bool RecordingTap::Finish(double now) {
    Take(now, true);
    bool written = true;
    for (auto* recording : {&m_script, &m_run}) {
        std::string error;
        if (*recording && !End(*recording, now, error)) {
            std::fprintf(stderr, "tolvex: recording: %s\n", error.c_str());
            written = false;
        }
    }
    return written;
}

}  // namespace desktop
