#include "platform/desktop/window/Overlay.h"

#include <algorithm>
#include <numbers>

#include "util/MyFormat.h"

namespace desktop {

namespace {

constexpr double kDesignWidth = 1080;
constexpr double kDesignHeight = 1920;
constexpr double kToastFade = 0.3;
// The banner's box in design points, y down.
constexpr double kBannerX = 30, kBannerY = 40, kBannerWidth = 1020, kBannerHeight = 250;

void RoundedBox(cairo_t* cr, double x, double y, double w, double h, double r) {
    constexpr double kQuarter = std::numbers::pi / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kQuarter, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kQuarter);
    cairo_arc(cr, x + r, y + h - r, r, kQuarter, 2 * kQuarter);
    cairo_arc(cr, x + r, y + r, r, 2 * kQuarter, 3 * kQuarter);
    cairo_close_path(cr);
}

// The show-all transform of the frame, as the scene is drawn.
struct Fit {
    Fit(int width, int height)
        : scale(std::min(width / kDesignWidth, height / kDesignHeight)),
          x((width - kDesignWidth * scale) / 2),
          y((height - kDesignHeight * scale) / 2) {}
    double scale, x, y;
};

}  // namespace

void Overlay::ShowToast(const std::string& text) {
    m_toast = text;
    m_fToastLeft = kToastSeconds;
    ++m_nVersion;
}

void Overlay::ShowNotification(const std::string& title, const std::string& text,
                               const std::string& detail) {
    m_banner = Banner{title, text, detail};
    m_fBannerLeft = kBannerSeconds;
    ++m_nVersion;
}

void Overlay::ShowCall(const std::string& number) {
    m_call = number;
    ++m_nVersion;
}

std::string Overlay::GetDialedText() const {
    return m_call ? CMyFormat::FormatTelNum(*m_call, "-") : std::string();
}

void Overlay::EndCall() {
    m_call.reset();
    ++m_nVersion;
}

void Overlay::DismissBanner() {
    m_banner.reset();
    ++m_nVersion;
}

void Overlay::Advance(double seconds, bool foreground) {
    if (m_toast) {
        const double before = m_fToastLeft;
        m_fToastLeft -= seconds;
        if (m_fToastLeft <= 0) m_toast.reset();
        // The fade at the end is drawn frame by frame.
        if (!m_toast || m_fToastLeft < kToastFade || before >= kToastFade) ++m_nVersion;
    }
    if (m_banner && foreground && (m_fBannerLeft -= seconds) <= 0) {
        m_banner.reset();
        ++m_nVersion;
    }
}

bool Overlay::BannerContains(double x, double y, int width, int height) const {
    if (!m_banner || m_call) return false;
    const Fit fit(width, height);
    const double dx = (x - fit.x) / fit.scale, dy = (y - fit.y) / fit.scale;
    return dx >= kBannerX && dx <= kBannerX + kBannerWidth && dy >= kBannerY &&
           dy <= kBannerY + kBannerHeight;
}

void Overlay::Draw(cairo_surface_t* frame) {
    if (!m_toast && !m_banner && !m_call) return;
    cairo_t* cr = cairo_create(frame);
    const Fit fit(cairo_image_surface_get_width(frame), cairo_image_surface_get_height(frame));
    cairo_translate(cr, fit.x, fit.y);
    cairo_scale(cr, fit.scale, fit.scale);
    if (m_call) {
        DrawCall(cr);
    } else {
        if (m_banner) DrawBanner(cr);
        if (m_toast) DrawToast(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(frame);
}

void Overlay::DrawToast(cairo_t* cr) {
    const double alpha = std::clamp(m_fToastLeft / kToastFade, 0.0, 1.0);
    render::TextStyle style{"", 38, {255, 255, 255, 255}, alpha, engine::TextAlign::kCenter};
    constexpr double kMaxWidth = 900, kPad = 40, kLine = 38 * 1.4;
    const auto lines = m_text.Lines(style, *m_toast, kMaxWidth - 2 * kPad);
    double widest = 0;
    for (const auto& line : lines) widest = std::max(widest, m_text.Width(style, line));
    const double w = std::min(kMaxWidth, widest + 2 * kPad);
    const double h = lines.size() * kLine + kPad;
    const double x = (kDesignWidth - w) / 2, y = 1640 - h;
    RoundedBox(cr, x, y, w, h, 40);
    cairo_set_source_rgba(cr, 0.15, 0.15, 0.15, 0.88 * alpha);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, x + kPad, y);
    m_text.Draw(cr, style, *m_toast, w - 2 * kPad, h);
    cairo_restore(cr);
}

void Overlay::DrawBanner(cairo_t* cr) {
    RoundedBox(cr, kBannerX, kBannerY, kBannerWidth, kBannerHeight, 32);
    cairo_set_source_rgba(cr, 0.98, 0.98, 0.98, 0.97);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    const double x = kBannerX + 40, w = kBannerWidth - 80;
    auto line = [&](const std::string& text, double y, double size, engine::Color color,
                    const char* font) {
        cairo_save(cr);
        cairo_translate(cr, x, kBannerY + y);
        m_text.Draw(cr, {font, size, color, 1, engine::TextAlign::kLeft}, text, w, size * 1.4,
                    false);
        cairo_restore(cr);
    };
    line("TOLVEX", 20, 28, {90, 90, 90, 255}, "");
    line(m_banner->strTitle, 70, 40, {20, 20, 20, 255}, "NanumBarunGothic:bold");
    const bool repeated = m_banner->strText == m_banner->strTitle;
    if (!repeated) line(m_banner->strText, 125, 34, {40, 40, 40, 255}, "");
    line(m_banner->strDetail, repeated ? 130 : 175, 32, {70, 70, 70, 255}, "");
}

void Overlay::DrawCall(cairo_t* cr) {
    cairo_rectangle(cr, 0, 0, kDesignWidth, kDesignHeight);
    cairo_set_source_rgb(cr, 0.09, 0.12, 0.16);
    cairo_fill(cr);
    auto centred = [&](const std::string& text, double y, double size) {
        cairo_save(cr);
        cairo_translate(cr, 0, y);
        m_text.Draw(cr, {"", size, {255, 255, 255, 255}, 1, engine::TextAlign::kCenter}, text,
                    kDesignWidth, size * 1.6, false);
        cairo_restore(cr);
    };
    centred("발신 중…", 420, 48);
    centred(GetDialedText(), 540, 96);
    cairo_arc(cr, kDesignWidth / 2, 1580, 90, 0, 2 * std::numbers::pi);
    cairo_set_source_rgb(cr, 0.86, 0.2, 0.2);
    cairo_fill(cr);
}

}  // namespace desktop
