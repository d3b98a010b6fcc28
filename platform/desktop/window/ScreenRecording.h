#pragma once
// ScreenRecording: one recording of the screen as shown, on the recorder's timeline. The
// loop hands it frames stamped with the application's clock, a script's `advance` left
// out; the recording's own clock follows it, except that a still screen lasts at most
// kLongestStill: a person watching sees every change at the pace it happened (a run on the
// virtual clock looks like one on the wall clock), while a long wait (on the server, say)
// does not bore, and an `advance` is the instant cut it was. On the virtual clock the loop
// waits for the encoder rather than lose a frame. UI thread only; the recorder encodes on
// its own worker.
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/record/Recorder.h"
#include "platform/image/Image.h"

namespace desktop {

class ScreenRecording {
public:
    static constexpr double kLongestStill = 3.0;

    // Makes FILE's folder and tries a file there, so that a place that cannot be written
    // fails now rather than when the recording ends; nullptr with `error` then.
    static std::unique_ptr<ScreenRecording> Start(const std::string& file, std::string& error);

    explicit ScreenRecording(std::string file);

    // A frame as shown and the time it was drawn at (the application's clock, advance
    // left out).
    void AddFrame(const image::Image& frame, double at);
    // Ends the recording at `at` and writes the file whole.
    bool Finish(double at, std::string& error);
    const std::string& File() const { return m_file; }

private:
    double Timeline(double at);

    std::string m_file;
    record::Recorder m_recorder;
    std::optional<double> m_lastAt;
    double m_timeline = 0;
};

}  // namespace desktop
