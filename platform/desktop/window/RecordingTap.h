#pragma once
// RecordingTap: the recordings the loop feeds, --record's of the whole run and a script's
// (record ... stop-record), and the frame drawn for them. After each round it draws the
// screen, as a screenshot shows it, when the picture changed, at most at the recorder's
// rate; a recording just started gets its first frame at once, and one that ends gets the
// last picture shown. UI thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/desktop/window/ScreenRecording.h"
#include "platform/engine/geometry/Size.h"
#include "platform/image/Image.h"

namespace desktop {

class RecordingTap {
public:
    // The screen the recordings show.
    class Source {
    public:
        virtual ~Source() = default;
        // The frame's size in pixels; empty without a view.
        virtual engine::Size FrameSize() const = 0;
        // What a frame of that size shows, as one number: the same number, the same picture.
        virtual uint64_t Signature(int width, int height) = 0;
        virtual void RenderInto(image::Image& frame) = 0;
    };

    explicit RecordingTap(Source& source) : m_source(source) {}

    // Times are the recordings' timeline: the application's clock, a script's advance cut out.
    // --record's; false with the reason in `error`.
    bool StartRun(const std::string& file, std::string& error);
    // A script's record FILE: its first frame is the screen as the line found it.
    bool StartScript(const std::string& file, double now, std::string& error);
    // stop-record: the last frame, then the file written; false with the reason.
    bool StopScript(double now, std::string& error);
    // After each round.
    void Tap(double now) { Take(now, false); }
    // At the run's end: what the script left recording, and --record's, end with the last
    // picture shown. False when one could not be written (said on standard error).
    bool Finish(double now);

private:
    // `force` leaves out the rate.
    void Take(double now, bool force);
    // Writes it and prints its file; it is gone after.
    static bool End(std::unique_ptr<ScreenRecording>& recording, double now, std::string& error);

    Source& m_source;
    std::unique_ptr<ScreenRecording> m_run;
    std::unique_ptr<ScreenRecording> m_script;
    image::Image m_frame;
    uint64_t m_recorded = 0;     // signature of the frame last recorded
    double m_recordedAt = -1e9;  // the time it was drawn at
    bool m_needsFirst = false;   // a recording just started: it needs its first frame
};

}  // namespace desktop
