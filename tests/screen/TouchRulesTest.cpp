// Touch rules, the notice and advertisement panels and the exit popup: exclusive touch
// in a group, a canceled release, the 0.15 s deferred action behind the overlay.
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/engine/scene/ImageView.h"
#include "screen/Tolvex.h"
#include "tests/screen/ScreenTestSupport.h"

namespace {

// Follows taps from the finger to the deferred action, and the panels from the notice through the
// advertisement to the service screen and its exit popup. A press disables the other controls of
// its group; a release inside raises the overlay and runs the action 0.15 s later, while a release
// outside only unlocks. Tests therefore advance at least 0.2 s before they look for an effect, and
// wait for the overlay to go before the next tap. Where a panel may already be removed, they ask
// the scene directly, because Find fails the test on a missing node.
class TouchRulesTest : public ScreenTest {
protected:
    engine::Widget* W(const std::string& strPath) {
        return dynamic_cast<engine::Widget*>(Find(strPath));
    }
    // Both conditions are needed: the panel may have arrived while the overlay still covers its
    // buttons.
    bool PopupOpen() {
        return Find("panel_popup_exit/#0")->GetPosition() == engine::Vec2{0, 0} &&
               !Find("panel_no_touch")->IsVisible();
    }
};

TEST_F(TouchRulesTest, AFingerDownLocksItsGroupAndACanceledReleaseUnlocksItWithoutAction) {
    ReachLogin();
    Type("txt_input_user_id", kUser);
    Type("txt_input_pw", kPassword);
    TouchDown(1, "bt_login");
    // The pressed control has to stay enabled to receive its own release; the rest of the group is
    // disabled.
    EXPECT_TRUE(W("bt_login")->IsTouchEnabled());
    EXPECT_FALSE(W("check_save_pw")->IsTouchEnabled());
    // A second finger on the other control of the group does nothing.
    TouchDown(2, "check_save_pw");
    TouchUp(2, "check_save_pw");
    EXPECT_FALSE(dynamic_cast<engine::CheckBox*>(Find("check_save_pw"))->IsSelected());
    // Released outside: canceled, the group unlocked, nothing sent.
    TouchUpOutside(1);
    // Far beyond the 0.15 s delay, so a login wrongly deferred by the canceled release would have
    // been sent by now.
    Advance(1.0f);
    EXPECT_TRUE(W("check_save_pw")->IsTouchEnabled());
    EXPECT_FALSE(Find("panel_no_touch")->IsVisible());
    EXPECT_TRUE(Requests("0201").empty());
}

TEST_F(TouchRulesTest, TheActionRunsAfterTheDelayAndASecondTapMeanwhileIsLost) {
    ReachLogin();
    Tap("check_save_pw");
    // Released: the overlay is up, the control disabled, its action pending.
    EXPECT_TRUE(Find("panel_no_touch")->IsVisible());
    EXPECT_FALSE(W("check_save_pw")->IsTouchEnabled());
    // The box changes at the release itself; only the action behind it is deferred.
    EXPECT_TRUE(dynamic_cast<engine::CheckBox*>(Find("check_save_pw"))->IsSelected());
    // 0.1 s lies inside the delay, so the tap on the login button comes while the first action is
    // pending. The next 0.1 s makes 0.2 s and passes it.
    Advance(0.1f);
    Tap("bt_login");  // lands on the overlay
    Advance(0.1f);
    EXPECT_FALSE(Find("panel_no_touch")->IsVisible());
    EXPECT_TRUE(W("check_save_pw")->IsTouchEnabled());
    EXPECT_TRUE(W("bt_login")->IsTouchEnabled());
    // Shows that the second tap was dropped and not queued for after the unlock.
    Advance(1.0f);
    EXPECT_TRUE(Requests("0201").empty());
}

TEST_F(TouchRulesTest, IndexNinetyNineSkipsTheAdvertisement) {
    ReachLogin();
    LogIn();
    // Drops the lines from before the tap, so the search for the picture's name covers just the
    // step from the notice to the service screen.
    m_log.Clear();
    Tap("panel_notice/bt_ok");
    bool bAdsShown = false;
    ASSERT_TRUE(StepUntil([&] {
        // Looked at in each frame, because a panel shown briefly and then removed would leave no
        // trace at the end.
        if (engine::Node* pAds = Engine().GetRunningScene()->FindNodeByName("panel_ads"))
            bAdsShown = bAdsShown || Shown(pAds);
        return g_bTolvexActive;
    }));
    EXPECT_FALSE(bAdsShown);
    // Passed panels are removed from the scene, not merely hidden.
    EXPECT_EQ(Engine().GetRunningScene()->FindNodeByName("panel_notice"), nullptr);
    EXPECT_EQ(Engine().GetRunningScene()->FindNodeByName("panel_ads"), nullptr);
    // Its picture was never asked for.
    for (const std::string& strLine : m_log.Lines())
        EXPECT_EQ(strLine.find("ad_in_99"), std::string::npos) << strLine;
    EXPECT_EQ(Engine().GetTextureCache().GetTexture("MainScene/ad_in_99.png"), nullptr);
}

TEST_F(TouchRulesTest, AnyOtherIndexShowsItsAdvertisementPictureThenTheServiceScreen) {
    const struct {
        const char* pszIndex;
        const char* pszPicture;  // the picture asked for; none for a name that leaves the folder
        bool bShipped;           // otherwise the layout's own picture stays
    } cases[] = {
        {"2", "MainScene/ad_in_2.png", true}, {"3", "MainScene/ad_in_3.png", true},
        {"", "MainScene/ad_in_.png", false},  {"990", "MainScene/ad_in_990.png", false},
        {"../../etc/passwd", nullptr, false}, {"..", nullptr, false},
    };
    // Index 990 is among the cases to show that 99 is compared as a whole and not as a beginning.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszIndex);
        TearDown();
        SetUp();
        EditAccount([&](DevAccount& account) { account.popupIndex = c.pszIndex; });
        ReachLogin();
        LogIn();
        // Taken before the notice is closed, since this is the picture that must still be there
        // when the index yields none.
        const std::string strLayoutPicture =
            dynamic_cast<engine::ImageView*>(Find("panel_ads/#0/#0"))->GetTextureName();
        Tap("panel_notice/bt_ok");
        ASSERT_TRUE(StepUntil([&] {
            return Find("panel_ads")->GetPosition() == engine::Vec2{0, 0} &&
                   !Find("panel_no_touch")->IsVisible();
        }));
        EXPECT_FALSE(g_bTolvexActive);
        const std::string strShown =
            dynamic_cast<engine::ImageView*>(Find("panel_ads/#0/#0"))->GetTextureName();
        // The conditional builds a string from pszPicture only for shipped pictures, so the null
        // of the last two cases is never passed to std::string.
        EXPECT_EQ(strShown, c.bShipped ? std::string(c.pszPicture) : strLayoutPicture);
        // A well-formed name without a file is asked for and logged as missing. A name that leaves
        // the folder must not get that far, so no line may contain "..".
        if (c.pszPicture && !c.bShipped) {
            EXPECT_TRUE(m_log.Contains(std::string("texture not found: ") + c.pszPicture));
        }
        for (const std::string& strLine : m_log.Lines())
            EXPECT_EQ(strLine.find(".."), std::string::npos) << strLine;
        Tap("panel_ads/bt_ok");
        ASSERT_TRUE(StepUntil([&] { return g_bTolvexActive; }));
        EXPECT_EQ(Engine().GetRunningScene()->FindNodeByName("panel_ads"), nullptr);
    }
}

TEST_F(TouchRulesTest, TheNoticeSoundDimsItsButtonUntilItEndsAndClosingStopsIt) {
    const struct {
        const char* pszPrefix;
        const char* pszSound;
    } cases[] = {
        {"ad_in", "Sounds/ad_in_999.mp3"},
        {"ad_in2", "Sounds/ad_it_999.mp3"},
        {"AD_IN", "Sounds/ad_it_999.mp3"},
        {"", "Sounds/ad_it_999.mp3"},
    };
    // Only the exact prefix "ad_in" selects ad_in_999. A longer prefix, another case and an empty
    // one all fall to ad_it_999.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszPrefix);
        TearDown();
        SetUp();
        EditAccount([&](DevAccount& account) { account.popupPrefix = c.pszPrefix; });
        ReachLogin();
        LogIn();
        // The sound's id is read from the log below, so lines from earlier steps must not be
        // mistaken for it.
        m_log.Clear();
        Tap("bt_play_sound");
        Advance(0.2f);
        auto* pPlay = W("bt_play_sound");
        EXPECT_FALSE(pPlay->IsBright());
        EXPECT_FALSE(pPlay->IsTouchEnabled());
        EXPECT_TRUE(W("panel_notice/bt_ok")->IsTouchEnabled());
        EXPECT_FALSE(Find("panel_no_touch")->IsVisible());
        auto& audio = Engine().GetAudioEngine();
        int nId = -1;
        // The last line that begins with a digit gives the id, and stoi stops at the first
        // character after the number. With no such line nId stays -1.
        for (const std::string& strLine : m_log.Lines())
            if (!strLine.empty() && std::isdigit(static_cast<unsigned char>(strLine[0])))
                nId = std::stoi(strLine);
        ASSERT_TRUE(audio.IsPlaying(nId));
        EXPECT_GT(audio.GetDuration(c.pszSound), 0.0);
        // Played to its end: the button comes back.
        Advance(static_cast<float>(audio.GetDuration(c.pszSound)) + 0.1f);
        EXPECT_TRUE(pPlay->IsBright());
        EXPECT_TRUE(pPlay->IsTouchEnabled());
    }
    // Closing while it plays stops it.
    Tap("bt_play_sound");
    Advance(0.2f);
    ASSERT_FALSE(W("bt_play_sound")->IsBright());
    Tap("panel_notice/bt_ok");
    Advance(0.2f);
    int nPlaying = 0;
    // The id is not looked up this time; each playing id from 0 to 99 adds one to the sum.
    for (int nId = 0; nId < 100; ++nId) nPlaying += Engine().GetAudioEngine().IsPlaying(nId);
    EXPECT_EQ(nPlaying, 0);
}

TEST_F(TouchRulesTest, TheExitPopupCancelsBackToTheUnlockedScreenOrEndsTheApplication) {
    OpenServiceScreen();
    auto* pScreen = Screen();
    Tap("bt_exit");
    ASSERT_TRUE(StepUntil([&] { return PopupOpen(); }));
    EXPECT_TRUE(Shown(Find("bt_confirm")));
    EXPECT_TRUE(W("bt_confirm")->IsTouchEnabled());
    // The countdown stands while the popup is open.
    const std::string strBefore = TextOf("txt_refresh_time");
    // Three countdown steps would fit into this time, so an unchanged text means the countdown is
    // paused.
    Advance(3.0f);
    EXPECT_EQ(TextOf("txt_refresh_time"), strBefore);
    Tap("bt_cancel");
    ASSERT_TRUE(StepUntil([&] { return !Find("panel_popup_exit")->IsVisible(); }));
    // Canceling parks the panel one screen width, 1080, to the left, ready to slide in again as
    // the second half of the test needs.
    EXPECT_EQ(Find("panel_popup_exit")->GetPosition(), (engine::Vec2{-1080, 0}));
    EXPECT_FALSE(Find("panel_no_touch")->IsVisible());
    for (const char* pszButton :
         {"bt_exit", "bt_transfer_num", "bt_promote_refresh", "bt_tab_complete"})
        EXPECT_TRUE(W(pszButton)->IsTouchEnabled()) << pszButton;
    Advance(1.0f);
    EXPECT_NE(TextOf("txt_refresh_time"), strBefore);
    (void)pScreen;

    Tap("bt_exit");
    ASSERT_TRUE(StepUntil([&] { return PopupOpen(); }));
    // Opening the popup must not end anything yet; that takes the confirm button.
    EXPECT_FALSE(EndRequested());
    Tap("bt_confirm");
    Advance(0.2f);
    EXPECT_TRUE(EndRequested());
    // Held until the test body ends, as both maps are read under it. Ending the application has to
    // empty the pending and the completed requests.
    std::lock_guard lock(g_mutexApp);
    EXPECT_TRUE(g_mapReqConfNo.empty());
    EXPECT_TRUE(g_mapReqConfComplete.empty());
}

}  // namespace
