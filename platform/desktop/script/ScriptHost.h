#pragma once
// ScriptHost: what the script runner needs of the desktop loop that runs it.
#include <string>
#include <vector>

#include "platform/engine/geometry/Size.h"
#include "platform/image/Image.h"

namespace engine {
class UiEngine;
}

namespace desktop {

// A notification as the system's shade keeps it: its three texts, how often it was posted.
struct ShadeNotice {
    std::vector<std::string> texts;
    int posted = 0;
};

class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    virtual engine::UiEngine& Engine() = 0;
    // The application's clock, in seconds: what the script's waits and steps are timed by.
    virtual double Clock() = 0;
    // The design area, where a shown node lies.
    virtual engine::Size Screen() = 0;
    // The application's hooks, as the window's minimise and restore call them.
    virtual void EnterBackground() = 0;
    virtual void EnterForeground() = 0;
    // Moves the application's clock, and the engine's with it, by `seconds` at once, in
    // frame steps.
    virtual void Advance(double seconds) = 0;
    // Keyboard text into the focused field.
    virtual void Type(const std::string& text) = 0;
    // The screen as shown now, overlay included; false with the reason in `error`.
    virtual bool Screenshot(const std::string& file, std::string& error) = 0;
    // Records the screen as shown (overlay included) into `file`, an animated WebP, until
    // StopRecording, which writes it; false with the reason in `error`.
    virtual bool StartRecording(const std::string& file, std::string& error) = 0;
    virtual bool StopRecording(std::string& error) = 0;
    // The same picture, as a screenshot would write it, to compare with a baseline.
    virtual image::Image Capture() = 0;
    // The application ended by its own path.
    virtual bool HasApplicationEnded() = 0;
    // The notifications the shade keeps for the application, newest first.
    virtual std::vector<ShadeNotice> Shade() = 0;
};

}  // namespace desktop
