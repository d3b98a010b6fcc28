// The host's overlay: one opaque banner that a new notification replaces in place and that
// leaves after a few seconds or when the application comes to the front, the shade that
// keeps the notification, a toast that goes after about two seconds, the call screen.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/desktop/window/Overlay.h"
#include "platform/image/Image.h"

namespace {

// The screen of 540 × 960 and the application's design area in it.
const engine::ShowAll kShowAll = engine::ShowAll::Fit({1080, 1920}, 540, 960);

// The overlay drawn over that screen, grey unless said.
std::vector<uint32_t> Picture(desktop::Overlay& overlay, double grey = 0.5) {
    image::Image frame(540, 960);
    cairo_t* cr = cairo_create(frame.Surface());
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_paint(cr);
    cairo_destroy(cr);
    overlay.Draw(frame, kShowAll);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) pixels.push_back(frame.Pixel(x, y));
    return pixels;
}

TEST(OverlayTest, ANewNotificationReplacesTheBannerInPlace) {
    desktop::Overlay first, both, second, none;
    first.ShowNotification("음성홍보 통화요청 3건", "음성홍보 통화요청 3건", "경과시간(12)분");
    both.ShowNotification("음성홍보 통화요청 3건", "음성홍보 통화요청 3건", "경과시간(12)분");
    both.ShowNotification("음성홍보 통화요청 4건", "음성홍보 통화요청 4건", "경과시간(15)분");
    second.ShowNotification("음성홍보 통화요청 4건", "음성홍보 통화요청 4건", "경과시간(15)분");
    EXPECT_EQ(both.GetBanner()->detail, "경과시간(15)분");
    const auto drawn = Picture(both);
    EXPECT_EQ(drawn, Picture(second)) << "not the second banner alone";
    EXPECT_NE(drawn, Picture(first));
    EXPECT_NE(drawn, Picture(none));
    EXPECT_TRUE(both.BannerContains(270, 60, kShowAll));
    EXPECT_FALSE(both.BannerContains(270, 600, kShowAll));
}

TEST(OverlayTest, TheBannerIsOpaque) {
    desktop::Overlay overlay;
    overlay.ShowNotification("음성홍보 통화요청 3건", "음성홍보 통화요청 3건", "경과시간(12)분");
    const auto dark = Picture(overlay, 0.1), light = Picture(overlay, 0.9);
    // Inside the banner's box (its rounded corners aside) the screen never shows.
    for (int y = 40; y < 130; ++y)
        for (int x = 40; x < 500; ++x)
            ASSERT_EQ(dark[y * 540 + x], light[y * 540 + x]) << x << "," << y;
}

TEST(OverlayTest, ToastsGoAfterTwoSecondsBannersAfterAFewOrAtTheFront) {
    desktop::Overlay overlay;
    overlay.ShowToast("음성홍보시스템이 백그라운드로 동작중입니다.");
    overlay.Advance(0.1, false);
    overlay.ShowNotification("제목", "내용", "세부");
    const auto both = Picture(overlay);
    overlay.Advance(1.8, false);
    EXPECT_TRUE(overlay.GetToast());
    overlay.Advance(0.2, false);
    EXPECT_FALSE(overlay.GetToast());
    EXPECT_NE(Picture(overlay), both);
    // A heads-up banner goes after a few seconds, seen or not.
    overlay.Advance(desktop::Overlay::kBannerSeconds, false);
    EXPECT_FALSE(overlay.GetBanner());
    EXPECT_FALSE(overlay.IsTimed());
    // An update of the notification shows it again; the application coming to the front
    // takes it away at once.
    overlay.ShowNotification("제목", "내용", "세부 2");
    overlay.Advance(0.5, false);
    EXPECT_TRUE(overlay.GetBanner());
    overlay.Advance(0.1, true);
    EXPECT_FALSE(overlay.GetBanner());
    // While in front, a new one stays its few seconds.
    overlay.ShowNotification("제목", "내용", "세부 3");
    overlay.Advance(desktop::Overlay::kBannerSeconds - 0.5, true);
    EXPECT_TRUE(overlay.GetBanner());
    overlay.Advance(1, true);
    EXPECT_FALSE(overlay.GetBanner());
}

TEST(OverlayTest, TheShadeKeepsTheNotificationUpdatedInPlace) {
    desktop::Overlay overlay;
    EXPECT_TRUE(overlay.GetShade().empty());
    overlay.ShowNotification("음성홍보 통화요청 3건", "음성홍보 통화요청 3건", "경과시간(12)분");
    overlay.Advance(60, false);
    overlay.ShowNotification("음성홍보 통화요청 4건", "음성홍보 통화요청 4건", "경과시간(15)분");
    overlay.Advance(60, true);
    overlay.DismissBanner();
    ASSERT_EQ(overlay.GetShade().size(), 1u);
    EXPECT_EQ(overlay.GetShade()[0].notice.title, "음성홍보 통화요청 4건");
    EXPECT_EQ(overlay.GetShade()[0].notice.detail, "경과시간(15)분");
    EXPECT_EQ(overlay.GetShade()[0].posted, 2);
}

TEST(OverlayTest, TheDialerCoversTheScreenWithTheNumber) {
    desktop::Overlay overlay, other;
    overlay.ShowCall("01012345678");
    other.ShowCall("0212345678");
    const auto dialing = Picture(overlay);
    EXPECT_NE(dialing, Picture(other));
    EXPECT_NE(dialing[0], 0xFF808080u) << "the scene still shows";
    // Grouped as the request rows write it, whichever way the number came; the script's
    // expect-call still sees what the application dialled.
    EXPECT_EQ(overlay.GetDialedText(), "010-1234-5678");
    EXPECT_EQ(other.GetDialedText(), "02-1234-5678");
    desktop::Overlay spaced;
    spaced.ShowCall("010 1234 5678");
    EXPECT_EQ(Picture(spaced), dialing);
    EXPECT_EQ(overlay.GetCall(), "01012345678");
    // The call's time runs on the screen.
    overlay.Advance(0.5, false);
    EXPECT_EQ(Picture(overlay), dialing);
    overlay.Advance(0.6, false);
    EXPECT_NE(Picture(overlay), dialing);
    EXPECT_TRUE(overlay.IsTimed());
    overlay.EndCall();
    EXPECT_EQ(Picture(overlay)[0], 0xFF808080u);
}

}  // namespace
