// The host's overlay: one banner that a new notification replaces in place, a toast that
// goes after about two seconds, a banner kept while the application is away.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/desktop/window/Overlay.h"
#include "platform/render/Frame.h"

namespace {

// The overlay drawn over a grey screen of 540 × 960.
std::vector<uint32_t> Picture(desktop::Overlay& overlay) {
    render::Frame frame(540, 960);
    cairo_t* cr = cairo_create(frame.Surface());
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_paint(cr);
    cairo_destroy(cr);
    overlay.Draw(frame.Surface());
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
    EXPECT_EQ(both.GetBanner()->strDetail, "경과시간(15)분");
    const auto drawn = Picture(both);
    EXPECT_EQ(drawn, Picture(second)) << "not the second banner alone";
    EXPECT_NE(drawn, Picture(first));
    EXPECT_NE(drawn, Picture(none));
    EXPECT_TRUE(both.BannerContains(270, 60, 540, 960));
    EXPECT_FALSE(both.BannerContains(270, 600, 540, 960));
}

TEST(OverlayTest, ToastsGoAfterTwoSecondsBannersOnlyOnceSeen) {
    desktop::Overlay overlay;
    overlay.ShowToast("음성홍보시스템이 백그라운드로 동작중입니다.");
    overlay.ShowNotification("제목", "내용", "세부");
    const auto both = Picture(overlay);
    overlay.Advance(1.9, false);
    EXPECT_TRUE(overlay.GetToast());
    overlay.Advance(0.2, false);
    EXPECT_FALSE(overlay.GetToast());
    EXPECT_NE(Picture(overlay), both);
    // Away from the screen, nobody has seen the banner yet.
    overlay.Advance(60, false);
    EXPECT_TRUE(overlay.GetBanner());
    overlay.Advance(desktop::Overlay::kBannerSeconds + 0.1, true);
    EXPECT_FALSE(overlay.GetBanner());
    EXPECT_FALSE(overlay.IsTimed());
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
    overlay.EndCall();
    EXPECT_EQ(Picture(overlay)[0], 0xFF808080u);
}

}  // namespace
