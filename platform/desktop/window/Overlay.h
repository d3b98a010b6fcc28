#pragma once
// Overlay: what the desktop shows on top of the scene for the host, as a phone's system
// would: a toast for about two seconds; one notification banner for the application,
// which a new notification replaces in place; the dialer while a call is on. Times are
// real seconds, handed in by the loop. UI thread only.
#include <cairo.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/render/FontCache.h"
#include "platform/render/TextPainter.h"

namespace desktop {

class Overlay {
public:
    static constexpr double kToastSeconds = 2.0;
    // A banner stays this long once the application is in the foreground to see it.
    static constexpr double kBannerSeconds = 5.0;

    struct Banner {
        std::string strTitle, strText, strDetail;
    };

    Overlay() : m_text(m_fonts) {}

    void ShowToast(const std::string& text);
    void ShowNotification(const std::string& title, const std::string& text,
                          const std::string& detail);
    void ShowCall(const std::string& number);
    void EndCall();
    void DismissBanner();

    // Ages the toast, and the banner while the application is in the foreground.
    void Advance(double seconds, bool foreground);
    // Something shown will change by itself as time passes.
    bool IsTimed() const { return m_toast.has_value() || m_banner.has_value(); }
    // Changes whenever what is drawn changes.
    uint64_t GetVersion() const { return m_nVersion; }

    const std::optional<std::string>& GetToast() const { return m_toast; }
    const std::optional<Banner>& GetBanner() const { return m_banner; }
    const std::optional<std::string>& GetCall() const { return m_call; }
    // The number as the dialer shows it: grouped as the screen writes telephone numbers.
    std::string GetDialedText() const;
    // The banner's box in a frame of that size, or nothing when there is no banner.
    bool BannerContains(double x, double y, int width, int height) const;

    // Draws over what the frame already shows, scaled like the design area (1080 × 1920,
    // "show all").
    void Draw(cairo_surface_t* frame);

private:
    void DrawToast(cairo_t* cr);
    void DrawBanner(cairo_t* cr);
    void DrawCall(cairo_t* cr);

    render::FontCache m_fonts;
    render::TextPainter m_text;
    std::optional<std::string> m_toast;
    double m_fToastLeft = 0;
    std::optional<Banner> m_banner;
    double m_fBannerLeft = 0;
    std::optional<std::string> m_call;
    uint64_t m_nVersion = 0;
};

}  // namespace desktop
