#pragma once
// DesktopWindow: the SDL2 window that shows the application: resizable up to
// kMaxScreenSide on each side, drawn in software into its own pixels (the canvas) and
// presented a rectangle at a time, through the path PresentPath chooses; its input turned
// into events in window pixels. Everything but Wake runs on the thread that opened it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/window/PresentPath.h"
#include "platform/render/PixelRect.h"

struct SDL_Surface;
struct SDL_Window;

namespace image {
class Image;
}

namespace desktop {

struct WindowEvent {
    enum class Kind {
        kClose,
        kResized,
        kExposed,
        kMinimized,  // the window went away (minimised or unmapped)
        kRestored,   // and came back
        kPress,      // left button down at (x, y)
        kDrag,       // moved with the button held
        kHover,      // moved with no button held
        kRelease,    // button up; inside false when released outside the window
        kText,       // typed or pasted text
        kBackspace,
        kEnter,
        kInspect,  // F12, with the mouse at (x, y)
        kWake,     // another thread woke the loop
    };
    Kind kind = Kind::kWake;
    double x = 0, y = 0;
    bool inside = true;
    std::string text;
};

class DesktopWindow {
public:
    // The window's class (X11's WM_CLASS, Wayland's application id): the desktop entry's
    // StartupWMClass, so the desktop tells the application from any other Java program.
    static constexpr const char* kWindowClass = "tolvex";
    // The application's icon among the assets.
    static constexpr const char* kIconAsset = "tolvex.png";

    // A resizable window of that size with the icon of that PNG file (none when it is
    // empty or unreadable); null with the reason in `error` when no display opens.
    static std::unique_ptr<DesktopWindow> Open(const std::string& title, int width, int height,
                                               const std::string& iconFile, std::string& error);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Waits up to timeoutMs for an event, then takes every pending one.
    std::vector<WindowEvent> Wait(int timeoutMs);
    // Any thread: makes a Wait in progress return.
    void Wake();
    // The frame the window shows, to draw into: the window's own pixels where their format
    // is cairo's, so presenting copies nothing more. Another one after a resize; null when
    // SDL gives the window no pixels.
    image::Image* Canvas();
    // Shows those rectangles of the canvas (all of it when there are none).
    void Present(const std::vector<render::PixelRect>& rects);
    // The path SDL took for the canvas (it may fall back from a texture to the surface).
    PresentPath GetPresentPath() const { return m_presentPath; }
    // true inhibits the screen saver.
    void KeepScreen(bool on);
    void CopyToClipboard(const std::string& text);

private:
    DesktopWindow() = default;
    void Translate(const void* sdlEvent, std::vector<WindowEvent>& out);

    SDL_Window* m_window = nullptr;
    PresentPath m_presentPath = PresentPath::kSurface;
    // The window's surface the canvas was made for; a canvas of its own, copied over at
    // each present, where the surface's pixels are not in cairo's format.
    SDL_Surface* m_surface = nullptr;
    void* m_pixels = nullptr;
    std::unique_ptr<image::Image> m_canvas;
    bool m_ownCanvas = false;
    uint32_t m_wakeEvent = 0;
    int m_width = 0, m_height = 0;
    bool m_away = false;
};

}  // namespace desktop
