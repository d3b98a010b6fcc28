#pragma once
// LoopWindow: what the desktop loop needs of a window: its size, its input as events, a
// canvas to draw a frame into and present, and the host's few requests of the screen. The
// SDL window (DesktopWindow) is one; a test's stand-in, with events of its own and no
// display, is another. Everything but Wake on the loop's thread.
#include <string>
#include <vector>

#include "platform/desktop/window/DesktopWindow.h"
#include "platform/render/PixelRect.h"

namespace image {
class Image;
}

namespace desktop {

class LoopWindow {
public:
    virtual ~LoopWindow() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Waits up to timeoutMs for an event, then takes every pending one.
    virtual std::vector<WindowEvent> Wait(int timeoutMs) = 0;
    // Any thread: makes a Wait in progress return.
    virtual void Wake() = 0;
    // The frame to draw into, of the window's size; null when there is none.
    virtual image::Image* Canvas() = 0;
    // Shows those rectangles of the canvas (all of it when there are none).
    virtual void Present(const std::vector<render::PixelRect>& rects) = 0;
    // true inhibits the screen saver.
    virtual void KeepScreen(bool on) = 0;
    virtual void CopyToClipboard(const std::string& text) = 0;
};

}  // namespace desktop
