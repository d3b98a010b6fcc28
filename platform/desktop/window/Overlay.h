#pragma once
// Overlay: what the desktop shows on top of the scene for the host, as a phone's system
// would: a toast for about two seconds; the application's notification as a heads-up
// banner for a few seconds (it leaves sooner when the application comes to the front, and
// comes back when the notification is updated) and in the shade, which keeps it after the
// banner has gone; the dialer while a call is on, as a call screen. Times are seconds
// handed in by the loop. UI thread only.
#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/geometry/ShowAll.h"
#include "platform/image/Image.h"
#include "platform/render/FontCache.h"
#include "platform/render/TextPainter.h"

namespace desktop {

class Overlay {
public:
    static constexpr double kToastSeconds = 2.0;
    // How long a heads-up banner stays, as the phone's system shows one.
    static constexpr double kBannerSeconds = 5.0;

    struct Banner {
        std::string title, text, detail;
    };
    // A notification as the shade keeps it: its texts and how often it was posted.
    struct ShadeEntry {
        Banner notice;
        int posted = 0;
    };

    Overlay() : m_text(m_fonts) {}

    void ShowToast(const std::string& text);
    void ShowNotification(const std::string& title, const std::string& text,
                          const std::string& detail);
    void ShowCall(const std::string& number);
    void EndCall();
    void DismissBanner();

    // Ages the toast, the banner and the call's time; the banner leaves when the
    // application has come to the front.
    void Advance(double seconds, bool foreground);
    // Something shown will change by itself as time passes.
    bool IsTimed() const { return m_toast || m_banner || m_call; }
    // Changes whenever what is drawn changes.
    uint64_t GetVersion() const { return m_version; }

    const std::optional<std::string>& GetToast() const { return m_toast; }
    const std::optional<Banner>& GetBanner() const { return m_banner; }
    // The application posts under one notification id, as the host does: an update
    // replaces the entry. Empty until the first notification.
    const std::vector<ShadeEntry>& GetShade() const { return m_shade; }
    const std::optional<std::string>& GetCall() const { return m_call; }
    // The number as the dialer shows it: grouped as the screen writes telephone numbers.
    std::string GetDialedText() const;
    // The pixel (x, y) lies in the banner's box, placed by the frame's show-all mapping;
    // false when there is no banner.
    bool BannerContains(double x, double y, const engine::ShowAll& showAll) const;

    // Draws over what the frame already shows, in the design area where `showAll` (the
    // view's mapping for the frame) puts it.
    void Draw(image::Image& frame, const engine::ShowAll& showAll);

private:
    // Each in design points, y down from the design area's top-left corner.
    void DrawToast(cairo_t* cr, engine::Size design);
    void DrawBanner(cairo_t* cr);
    void DrawCall(cairo_t* cr, engine::Size design);
    void DrawCallEndButton(cairo_t* cr, double x, double y);

    render::FontCache m_fonts;
    render::TextPainter m_text;
    std::optional<std::string> m_toast;
    double m_toastLeft = 0;
    std::optional<Banner> m_banner;
    double m_bannerLeft = 0;
    std::vector<ShadeEntry> m_shade;
    bool m_foreground = true;
    std::optional<std::string> m_call;
    double m_callSeconds = 0;  // since the dialer took the call
    uint64_t m_version = 0;
};

}  // namespace desktop
