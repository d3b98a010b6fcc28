#pragma once
// ScreenRecording: one recording of the screen as shown, on the recorder's timeline. The
// loop hands it frames stamped with the wall clock; the recording's own clock follows it,
// except that a still screen lasts at most kLongestStill: a person watching sees every
// change at the pace it happened, while a long wait (on the server, say) does not bore,
// and an `advance` (which jumps the engine's clock, not the wall's) is the instant cut
// it was. UI thread only; the recorder encodes on its own worker.
#include <cairo.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/record/Recorder.h"

namespace desktop {

class ScreenRecording {
public:
    static constexpr double kLongestStill = 3.0;

    // Makes FILE's folder and tries a file there, so that a place that cannot be written
    // fails now rather than when the recording ends; nullptr with `error` then.
    static std::unique_ptr<ScreenRecording> Start(const std::string& file, std::string& error);

    explicit ScreenRecording(std::string file);

    // A frame as shown and the wall clock it was drawn at.
    void AddFrame(cairo_surface_t* frame, double wall);
    // Ends the recording at the wall clock `wall` and writes the file whole.
    bool Finish(double wall, std::string& error);
    const std::string& File() const { return m_strFile; }

private:
    double Timeline(double wall);

    std::string m_strFile;
    record::Recorder m_recorder;
    std::optional<double> m_fLastWall;
    double m_fTimeline = 0;
};

}  // namespace desktop
