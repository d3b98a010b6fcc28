/*
 * Draws a toast, a notification banner and a call screen over a frame, in design points scaled to
 * its pixels. The Show calls set an optional value and its time, Advance moves the times on by the
 * seconds it is given and clears what has run out, and Draw paints what is still set. A call hides
 * the other two and stops the banner from being hit, while their times run on beneath it. Changes
 * to the picture raise m_version, so a reader can compare it with the last one drawn.
 */
#include "platform/desktop/window/Overlay.h"

#include <algorithm>
#include <cstdio>
#include <numbers>

#include "util/MyFormat.h"

namespace desktop {

namespace {

constexpr double kToastFade = 0.3;
// The banner's box in design points, y down.
constexpr double kBannerX = 30, kBannerY = 40, kBannerWidth = 1020, kBannerHeight = 250;

// Adds the path only; the caller fills or strokes it. Cairo joins each arc to the end of the one
// before with a straight line, which makes the sides. The new sub-path keeps a line from an
// earlier current point out of the shape. The radius must not exceed half the shorter side.
void RoundedBox(cairo_t* cr, double x, double y, double w, double h, double r) {
    constexpr double kQuarter = std::numbers::pi / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kQuarter, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kQuarter);
    cairo_arc(cr, x + r, y + h - r, r, kQuarter, 2 * kQuarter);
    cairo_arc(cr, x + r, y + r, r, 2 * kQuarter, 3 * kQuarter);
    cairo_close_path(cr);
}

}  // namespace

void Overlay::ShowToast(const std::string& text) {
    m_toast = text;
    // A toast that replaces another starts its full time again.
    m_toastLeft = kToastSeconds;
    ++m_version;
}

void Overlay::ShowNotification(const std::string& title, const std::string& text,
                               const std::string& detail) {
    m_banner = Banner{title, text, detail};
    m_bannerLeft = kBannerSeconds;
    // The shade holds at most one entry: the first post creates it with a count of 1, a second
    // overwrites its texts and makes it 2. Clearing the banner does not touch it.
    if (m_shade.empty()) m_shade.emplace_back();
    m_shade.front().notice = *m_banner;
    ++m_shade.front().posted;
    ++m_version;
}

void Overlay::ShowCall(const std::string& number) {
    m_call = number;
    // A call set while another is on replaces it, and the clock starts again from zero.
    m_callSeconds = 0;
    ++m_version;
}

std::string Overlay::GetDialedText() const {
    return m_call ? CMyFormat::FormatTelNum(*m_call, "-") : std::string();
}

void Overlay::EndCall() {
    m_call.reset();
    ++m_version;
}

void Overlay::DismissBanner() {
    m_banner.reset();
    ++m_version;
}

void Overlay::Advance(double seconds, bool foreground) {
    if (m_toast) {
        const double before = m_toastLeft;
        m_toastLeft -= seconds;
        if (m_toastLeft <= 0) m_toast.reset();
        // The fade at the end is drawn frame by frame.
        if (!m_toast || m_toastLeft < kToastFade || before >= kToastFade) ++m_version;
    }
    // True only for the step from background to front. A banner posted while the application is
    // already in front therefore stays its full time.
    const bool cameToFront = foreground && !m_foreground;
    m_foreground = foreground;
    // The time is taken off inside the test, and only while there is a banner.
    if (m_banner && ((m_bannerLeft -= seconds) <= 0 || cameToFront)) {
        m_banner.reset();
        ++m_version;
    }
    if (m_call) {
        // The elapsed time on the call screen changes once a second.
        const int before = static_cast<int>(m_callSeconds);
        // From 59.8 a step of 0.3 gives 60.1 and a new version; a further 0.3 gives 60.4, the same
        // whole second, and none.
        m_callSeconds += seconds;
        if (static_cast<int>(m_callSeconds) != before) ++m_version;
    }
}

bool Overlay::BannerContains(double x, double y, const engine::ShowAll& showAll) const {
    if (!m_banner || m_call || showAll.scale <= 0) return false;
    // The reverse of the translate and scale in Draw. With scale 0.5, left 100 and top 0, pixel
    // (300, 100) becomes (400, 200), inside the box of 30 to 1050 by 40 to 290. The test above
    // keeps a zero scale out of the division.
    const double dx = (x - showAll.left) / showAll.scale, dy = (y - showAll.top) / showAll.scale;
    return dx >= kBannerX && dx <= kBannerX + kBannerWidth && dy >= kBannerY &&
           dy <= kBannerY + kBannerHeight;
}

void Overlay::Draw(image::Image& frame, const engine::ShowAll& showAll) {
    // A scale of zero would put the cairo context into an error state, so nothing is drawn then.
    if ((!m_toast && !m_banner && !m_call) || showAll.scale <= 0) return;
    cairo_t* cr = cairo_create(frame.Surface());
    // Translated before scaling, because left and top are in frame pixels and must not be scaled
    // themselves.
    cairo_translate(cr, showAll.left, showAll.top);
    cairo_scale(cr, showAll.scale, showAll.scale);
    if (m_call) {
        DrawCall(cr, showAll.design);
    } else {
        if (m_banner) DrawBanner(cr);
        if (m_toast) DrawToast(cr, showAll.design);
    }
    cairo_destroy(cr);
    cairo_surface_flush(frame.Surface());
}

void Overlay::DrawToast(cairo_t* cr, engine::Size design) {
    // Full until 0.3 seconds are left, then falling evenly: 0.15 seconds left gives 0.5.
    const double alpha = std::clamp(m_toastLeft / kToastFade, 0.0, 1.0);
    render::TextStyle style{"", 38, {255, 255, 255, 255}, alpha, engine::TextAlign::kCenter};
    constexpr double kMaxWidth = 900, kPad = 40, kLine = 38 * 1.4;
    const auto lines = m_text.Lines(style, *m_toast, kMaxWidth - 2 * kPad);
    double widest = 0;
    for (const auto& line : lines) widest = std::max(widest, m_text.Width(style, line));
    // The box shrinks to its widest line: a line of 300 gives 380 with the padding, and 900 is the
    // limit.
    const double w = std::min(kMaxWidth, widest + 2 * kPad);
    const double h = lines.size() * kLine + kPad;
    // The bottom edge stays at 1640 and more lines grow upwards: two lines make 2 * 53.2 + 40 =
    // 146.4, so the box starts at 1493.6.
    const double x = (design.width - w) / 2, y = 1640 - h;
    RoundedBox(cr, x, y, w, h, 40);
    cairo_set_source_rgba(cr, 0.15, 0.15, 0.15, 0.88 * alpha);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, x + kPad, y);
    m_text.Draw(cr, style, *m_toast, w - 2 * kPad, h);
    cairo_restore(cr);
}

void Overlay::DrawBanner(cairo_t* cr) {
    // Opaque, as the system's heads-up notifications are: nothing of the screen shows
    // through its texts.
    RoundedBox(cr, kBannerX, kBannerY, kBannerWidth, kBannerHeight, 32);
    cairo_set_source_rgb(cr, 0.98, 0.98, 0.98);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.78, 0.80, 0.84);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    const double x = kBannerX + 40, w = kBannerWidth - 80;
    // Draws one unwrapped text; y counts from the banner's top edge, not from the design area's.
    auto line = [&](const std::string& text, double y, double size, engine::Color color,
                    const char* font) {
        cairo_save(cr);
        cairo_translate(cr, x, kBannerY + y);
        m_text.Draw(cr, {font, size, color, 1, engine::TextAlign::kLeft}, text, w, size * 1.4,
                    false);
        cairo_restore(cr);
    };
    line("Tolvex", 20, 28, {90, 90, 90, 255}, "");
    line(m_banner->title, 70, 40, {20, 20, 20, 255}, "NanumBarunGothic:bold");
    // A text equal to the title is left out, and the detail moves up from 175 to 130 to close the
    // gap.
    const bool repeated = m_banner->text == m_banner->title;
    if (!repeated) line(m_banner->text, 125, 34, {40, 40, 40, 255}, "");
    line(m_banner->detail, repeated ? 130 : 175, 32, {70, 70, 70, 255}, "");
}

// A call screen: who is called, large, the time since the dialer took the call, and the
// red call-end button with its handset.
void Overlay::DrawCall(cairo_t* cr, engine::Size design) {
    // Covers the design area only; what the frame shows outside it stays.
    cairo_rectangle(cr, 0, 0, design.width, design.height);
    cairo_set_source_rgb(cr, 0.09, 0.12, 0.16);
    cairo_fill(cr);
    auto centred = [&](const std::string& text, double y, double size, engine::Color color) {
        cairo_save(cr);
        cairo_translate(cr, 0, y);
        m_text.Draw(cr, {"", size, color, 1, engine::TextAlign::kCenter}, text, design.width,
                    size * 1.6, false);
        cairo_restore(cr);
    };
    // The caller's picture: a plain person in a circle.
    cairo_arc(cr, design.width / 2, 420, 150, 0, 2 * std::numbers::pi);
    cairo_set_source_rgb(cr, 0.22, 0.27, 0.34);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.55, 0.61, 0.70);
    cairo_arc(cr, design.width / 2, 375, 52, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
    // With y down, the angles from pi to 2 pi give the upper half of the circle: the shoulders.
    // Their top is at 520 - 95 = 425 and the head ends at 375 + 52 = 427, so the two shapes touch.
    cairo_arc(cr, design.width / 2, 520, 95, std::numbers::pi, 2 * std::numbers::pi);
    cairo_fill(cr);

    const int elapsed = static_cast<int>(m_callSeconds);
    char clock[16];
    // 125 seconds read 02:05. The remainder by 100 keeps the minutes to two digits, so the clock
    // starts again at 00:00 after 100 minutes.
    std::snprintf(clock, sizeof clock, "%02d:%02d", elapsed / 60 % 100, elapsed % 60);
    centred(GetDialedText(), 640, 110, {255, 255, 255, 255});
    centred("통화 중", 830, 44, {184, 196, 218, 255});
    centred(clock, 900, 52, {255, 255, 255, 255});
    DrawCallEndButton(cr, design.width / 2, 1580);
}

void Overlay::DrawCallEndButton(cairo_t* cr, double x, double y) {
    cairo_arc(cr, x, y, 100, 0, 2 * std::numbers::pi);
    cairo_set_source_rgb(cr, 0.86, 0.2, 0.2);
    cairo_fill(cr);
    // The handset, laid down: two ear pieces joined by a bow.
    cairo_save(cr);
    cairo_translate(cr, x, y + 8);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 22);
    // The bow arches above its centre, with its top at 34 - 62 = -28 and its ends near (-52, 1)
    // and (52, 1), where the ear pieces cover them.
    cairo_arc(cr, 0, 34, 62, 1.18 * std::numbers::pi, 1.82 * std::numbers::pi);
    cairo_stroke(cr);
    // The sign flips both the offset and the tilt, so the second ear piece mirrors the first.
    for (const double side : {-1.0, 1.0}) {
        cairo_save(cr);
        cairo_translate(cr, side * 46, 4);
        cairo_rotate(cr, side * 0.35);
        RoundedBox(cr, -20, -8, 40, 30, 10);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

}  // namespace desktop
