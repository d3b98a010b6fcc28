/*
 * Opens an SDL window, lends out its pixels for drawing, shows the parts that changed, and
 * translates SDL's events into WindowEvents. A frame goes through Canvas, which fetches the
 * current surface and the image over it, then through drawing, then through Present, which relies
 * on what Canvas stored last. Wait gathers a whole batch of events, passes them one by one to
 * Translate, and adds the change between away and back itself. A size change is noted while the
 * batch is translated, and the next Canvas call picks up the new surface.
 */
#include "platform/desktop/window/DesktopWindow.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cstdlib>

#include "platform/desktop/window/DesktopOptions.h"
#include "platform/image/Image.h"
#include "platform/log/PlatformLog.h"

namespace desktop {

namespace {

// A picture the window keeps no hold of: SDL copies the icon.
void SetIcon(SDL_Window* window, const std::string& file) {
    if (file.empty()) return;
    cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
    // Cairo returns a surface object even when loading fails, with the failure in its status, so
    // it can be tested here and destroyed below in either case. A PNG without an alpha channel
    // loads in another format and sets no icon.
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_format(png) == CAIRO_FORMAT_ARGB32) {
        // This surface borrows cairo's pixels, so it has to be freed before the PNG surface is
        // destroyed.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            cairo_image_surface_get_data(png), cairo_image_surface_get_width(png),
            cairo_image_surface_get_height(png), 32, cairo_image_surface_get_stride(png),
            SDL_PIXELFORMAT_ARGB8888);
        if (icon) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        }
    }
    cairo_surface_destroy(png);
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const std::string& title, int width, int height,
                                                   const std::string& iconFile,
                                                   std::string& error) {
    // The application inhibits the screen saver itself, when it asks to keep the screen on.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Else the class is the executable's name, "java". SDL reads these from the
    // environment only; a value the caller set there still wins.
    setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<DesktopWindow> window(new DesktopWindow);
    const PresentChoice present = ChoosePresentPath();
    // This is the path aimed for; Canvas replaces it with the one SDL really took.
    window->m_presentPath = present.path;
    PlatformLog("window: presents through %s (%s)", PresentPathName(present.path),
                present.why.c_str());
    // Created hidden, so that the maximum size and the icon are set before the window appears.
    window->m_window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                         height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window->m_window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetWindowMaximumSize(window->m_window, kMaxScreenSide, kMaxScreenSide);
    // The icon before the window maps, so the desktop has it from the start.
    SetIcon(window->m_window, iconFile);
    SDL_ShowWindow(window->m_window);
    // An event number of its own lets Translate tell a wake from SDL's built-in events.
    window->m_wakeEvent = SDL_RegisterEvents(1);
    // The window may have been given another size than the one asked for, so it is read back.
    SDL_GetWindowSize(window->m_window, &window->m_width, &window->m_height);
    // SDL sends typed characters as SDL_TEXTINPUT while text input is on; Translate takes its text
    // from those, not from key presses.
    SDL_StartTextInput();
    return window;
}

// An image obtained from Canvas belongs to this object, so pointers to it end here.
DesktopWindow::~DesktopWindow() {
    SDL_StopTextInput();
    SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::vector<WindowEvent> DesktopWindow::Wait(int timeoutMs) {
    std::vector<WindowEvent> out;
    SDL_Event event;
    // SDL takes -1 as waiting without end, so 0 and negative timeouts become 1 ms.
    if (!SDL_WaitEventTimeout(&event, timeoutMs > 0 ? timeoutMs : 1)) return out;
    // The wait has already taken one event out of the queue, so that one is translated before
    // polling for more.
    do {
        Translate(&event, out);
    } while (SDL_PollEvent(&event));
    // Away (minimised, or unmapped as minimising does) by the window's state after the
    // batch: the single events come in different orders with and without a window manager.
    const bool away = SDL_GetWindowFlags(m_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN);
    // Reported once per change. A window minimised and restored within one batch ends in the state
    // it began in and adds nothing.
    if (away != m_away) {
        m_away = away;
        WindowEvent change;
        change.kind = away ? WindowEvent::Kind::kMinimized : WindowEvent::Kind::kRestored;
        out.push_back(change);
    }
    return out;
}

// SDL_PushEvent may be called from any thread, and the event number is fixed once Open has
// returned, so no lock is needed.
void DesktopWindow::Wake() {
    SDL_Event event{};
    event.type = m_wakeEvent;
    SDL_PushEvent(&event);
}

// Adds at most one WindowEvent for an SDL event; the kinds the application has no use for return
// before the push at the end.
void DesktopWindow::Translate(const void* sdlEvent, std::vector<WindowEvent>& out) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    using Kind = WindowEvent::Kind;
    WindowEvent w;
    if (e.type == m_wakeEvent) {
        w.kind = Kind::kWake;
    } else if (e.type == SDL_QUIT) {
        w.kind = Kind::kClose;
    } else if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // Updated at once and not after the batch, because a press later in the same batch
                // is tested against these sides.
                SDL_GetWindowSize(m_window, &m_width, &m_height);
                // Not every window manager keeps to the maximum size, and without one nothing
                // does: the window is brought back within it.
                if (m_width > kMaxScreenSide || m_height > kMaxScreenSide) {
                    m_width = std::min(m_width, kMaxScreenSide);
                    m_height = std::min(m_height, kMaxScreenSide);
                    SDL_SetWindowSize(m_window, m_width, m_height);
                }
                w.kind = Kind::kResized;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                w.kind = Kind::kExposed;
                break;
            case SDL_WINDOWEVENT_CLOSE:
                w.kind = Kind::kClose;
                break;
            default:
                return;
        }
    } else if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) &&
               e.button.button == SDL_BUTTON_LEFT) {
        w.kind = e.type == SDL_MOUSEBUTTONDOWN ? Kind::kPress : Kind::kRelease;
        w.x = e.button.x;
        w.y = e.button.y;
        // A button pressed inside can be released outside, with coordinates beyond the edges. At a
        // width of 540, x 539 is inside and 540 is not.
        w.inside =
            e.button.x >= 0 && e.button.y >= 0 && e.button.x < m_width && e.button.y < m_height;
    } else if (e.type == SDL_MOUSEMOTION) {
        // The left button alone makes a drag; moving with another button held counts as hovering.
        w.kind = e.motion.state & SDL_BUTTON_LMASK ? Kind::kDrag : Kind::kHover;
        w.x = e.motion.x;
        w.y = e.motion.y;
    } else if (e.type == SDL_TEXTINPUT) {
        w.kind = Kind::kText;
        w.text = e.text.text;
    } else if (e.type == SDL_KEYDOWN) {
        const SDL_Keycode key = e.key.keysym.sym;
        if (key == SDLK_BACKSPACE) {
            w.kind = Kind::kBackspace;
        } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
            w.kind = Kind::kEnter;
        } else if (key == SDLK_F12 && !e.key.repeat) {
            // Holding F12 sends repeats, which fall through to the return below, so one press
            // inspects once.
            int x = 0, y = 0;
            // A key event carries no mouse position, so it is asked for here.
            SDL_GetMouseState(&x, &y);
            w.kind = Kind::kInspect;
            w.x = x;
            w.y = y;
        } else if (key == SDLK_v && (e.key.keysym.mod & KMOD_CTRL)) {
            // The text belongs to the caller and goes back through SDL_free. "a\r\nb" is pasted as
            // "ab"; dropping single bytes is fine for UTF-8, whose longer characters contain
            // neither of the two. An empty clipboard still gives a text event, with empty text.
            char* clip = SDL_GetClipboardText();
            w.kind = Kind::kText;
            // One line: a field takes no line breaks.
            for (const char* c = clip; c && *c; ++c)
                if (*c != '\n' && *c != '\r') w.text += *c;
            SDL_free(clip);
        } else {
            return;
        }
    } else {
        return;
    }
    out.push_back(std::move(w));
}

image::Image* DesktopWindow::Canvas() {
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface) return nullptr;
    // SDL may replace the surface after a resize, and the new one can land at the old address, so
    // the pixel pointer and both sides are compared too.
    if (m_canvas && surface == m_surface && surface->pixels == m_pixels &&
        surface->w == m_canvas->Width() && surface->h == m_canvas->Height())
        return m_canvas.get();
    m_surface = surface;
    m_pixels = surface->pixels;
    // SDL's texture path keeps a renderer of its own on the window; without one it fell back.
    const PresentPath taken =
        SDL_GetRenderer(m_window) ? PresentPath::kTexture : PresentPath::kSurface;
    if (taken != m_presentPath)
        PlatformLog("window: SDL presents through %s instead", PresentPathName(taken));
    m_presentPath = taken;
    // 32 bits with the colour in the low three bytes is cairo's own layout.
    const uint32_t format = surface->format->format;
    // Cairo can draw straight into the surface only if its rows are long enough and a multiple of
    // 4 bytes. At width 540 a row needs 2160 bytes; a 16-bit surface has a different format and
    // gets a separate canvas.
    m_ownCanvas = !(format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) ||
                  surface->pitch % 4 != 0 ||
                  surface->pitch < cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, surface->w);
    if (m_ownCanvas)
        m_canvas = std::make_unique<image::Image>(surface->w, surface->h);
    else
        m_canvas = std::make_unique<image::Image>(static_cast<unsigned char*>(surface->pixels),
                                                  surface->w, surface->h, surface->pitch);
    return m_canvas.get();
}

// Does nothing until Canvas has succeeded once.
void DesktopWindow::Present(const std::vector<render::PixelRect>& rects) {
    if (!m_canvas || !m_surface) return;
    const render::PixelRect whole{0, 0, m_canvas->Width(), m_canvas->Height()};
    std::vector<SDL_Rect> shown;
    for (const render::PixelRect& rect : rects.empty() ? std::vector{whole} : rects) {
        // Clipped to the canvas: at width 540 a rectangle at x 500 and 100 wide is shown 40 wide.
        const render::PixelRect r = rect.Intersection(whole);
        if (!r.IsEmpty()) shown.push_back({r.x, r.y, r.width, r.height});
    }
    if (m_ownCanvas) {
        cairo_surface_t* canvas = m_canvas->Surface();
        // Wraps the canvas's pixels without copying them; the blit converts them to the surface's
        // format.
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
            cairo_image_surface_get_data(canvas), m_canvas->Width(), m_canvas->Height(), 32,
            cairo_image_surface_get_stride(canvas), SDL_PIXELFORMAT_ARGB8888);
        if (!source) return;
        // A surface in a format with alpha blends by default, while here the new pixels must
        // replace the old ones.
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        // SDL_BlitSurface writes the rectangle it ended up with into its last argument, so copies
        // are passed and `shown` stays intact for the update below.
        for (SDL_Rect r : shown) {
            SDL_Rect to = r;
            SDL_BlitSurface(source, &r, m_surface, &to);
        }
        SDL_FreeSurface(source);
    }
    SDL_UpdateWindowSurfaceRects(m_window, shown.data(), static_cast<int>(shown.size()));
}

void DesktopWindow::KeepScreen(bool on) {
    if (on)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void DesktopWindow::CopyToClipboard(const std::string& text) {
    // Passed as a C string, so the text ends at its first null character.
    SDL_SetClipboardText(text.c_str());
}

}  // namespace desktop
