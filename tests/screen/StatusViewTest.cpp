// The service status view: the full load, the texts, the countdown from "10" and the
// refresh it starts, paused while an action is pending.
#include <climits>

#include "platform/engine/scene/ImageView.h"
#include "tests/screen/ScreenTestSupport.h"

namespace {

// Checks what the service screen shows of the server's state and how the countdown drives the next
// load. A state reply, code 0202, fills the texts, the picture and the two service buttons, and
// the countdown then runs from "10" until it starts another refresh. Tests change the account or
// add a fault, call RefreshNow or step frames, and read the texts back. Time in the countdown
// tests is the engine's clock, moved by Step and Advance, while replies arrive in real time and
// are awaited with StepUntil. Request counts are taken just before the stretch they measure.
class StatusViewTest : public ScreenTest {
protected:
    std::string StatePicture() {
        return dynamic_cast<engine::ImageView*>(Find("img_service_state"))->GetTextureName();
    }
    bool Bright(const std::string& strPath) {
        return dynamic_cast<engine::Widget*>(Find(strPath))->IsBright();
    }
};

TEST_F(StatusViewTest, TheLoadShowsTheServiceDataFormatted) {
    const struct {
        int nState;
        int64_t nMoney;
        int64_t nRemainDB;
        const char* pszMoney;
        const char* pszRemainDB;
        const char* pszPicture;
    } cases[] = {
        {1, 1250000, 98765, "1,250,000", "98,765", "MainScene/tolvex_service_state_01.png"},
        {0, 0, 7, "0", "7", "MainScene/tolvex_service_state_00.png"},
        {1, INT64_MAX, 1000, "9,223,372,036,854,775,807", "1,000",
         "MainScene/tolvex_service_state_01.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszMoney);
        TearDown();
        SetUp();
        EditAccount([&](DevAccount& account) {
            account.state = c.nState;
            account.money = c.nMoney;
            account.remainDBCount = c.nRemainDB;
        });
        // Keys k0 to k11, made 0 to 11 minutes ago: twelve pending requests, which the count text
        // must show as "12".
        for (int i = 0; i < 12; ++i) AddRequest(false, "k" + std::to_string(i), "01012345678", i);
        OpenServiceScreen();
        // INT64_MAX has 19 digits and so gets six separators; it passes only if the amount stays a
        // 64-bit integer from reply to text. Zero is shown as "0", not as an empty text.
        EXPECT_EQ(TextOf("txt_money"), c.pszMoney);
        EXPECT_EQ(TextOf("txt_remain_db_count"), c.pszRemainDB);
        EXPECT_EQ(TextOf("txt_call_request_count"), "12");  // as received
        EXPECT_EQ(TextOf("panel_tolvex/txt_transfer_num"), "02-1234-5678");
        EXPECT_EQ(StatePicture(), c.pszPicture);
        // State 0 makes start bright and stop dim, any other state the reverse, so exactly one of
        // the two is bright in each case.
        EXPECT_EQ(Bright("bt_service_start"), c.nState == 0);
        EXPECT_EQ(Bright("bt_service_stop"), c.nState != 0);
        EXPECT_TRUE(dynamic_cast<engine::Widget*>(Find("bt_exit"))->IsTouchEnabled());
    }
}

TEST_F(StatusViewTest, NoFigureIsShownAsKnownBeforeTheFirstStateReply) {
    // Holds the state reply back long enough to look at the screen without data. The steps are
    // made singly below because OpenServiceScreen would wait for the load to finish.
    Server().AddFault("0202", FaultPlan::Delay(4000));
    ReachLogin();
    LogIn();
    Tap("panel_notice/bt_ok");
    // The fade has ended (the engine's clock) while the load waits on its state reply.
    ASSERT_TRUE(StepUntil([&] { return Find("panel_tolvex")->IsVisible(); }));
    // Moves the engine's clock without waiting in real time, so the fade can end while the delayed
    // reply is still on its way.
    Advance(1.0f);
    EXPECT_TRUE(Find("img_circle_progress")->IsVisible());
    for (const char* pszFigure :
         {"txt_money", "panel_tolvex/txt_transfer_num", "txt_call_request_count",
          "txt_remain_db_count", "txt_promote_count", "txt_refresh_time"})
        EXPECT_EQ(TextOf(pszFigure), "-") << pszFigure;
    EXPECT_FALSE(Find("img_service_state")->IsVisible());
    for (const char* pszButton : {"bt_service_start", "bt_service_stop"}) {
        // With the state unknown neither service button may act, so both are dim and untouchable.
        const auto* pButton = dynamic_cast<engine::Widget*>(Find(pszButton));
        EXPECT_FALSE(pButton->IsBright()) << pszButton;
        EXPECT_FALSE(pButton->IsTouchEnabled()) << pszButton;
    }
    // The reply lands: the figures, the picture and the bright button as the server says.
    ASSERT_TRUE(StepUntil([&] { return Screen()->IsScheduled("RefreshTime"); }));
    EXPECT_EQ(TextOf("txt_money"), "1,250,000");
    EXPECT_EQ(TextOf("txt_refresh_time"), "10");
    EXPECT_TRUE(Find("img_service_state")->IsVisible());
    EXPECT_EQ(StatePicture(), "MainScene/tolvex_service_state_01.png");
    EXPECT_TRUE(Bright("bt_service_stop"));
    EXPECT_FALSE(Bright("bt_service_start"));
}

TEST_F(StatusViewTest, ARefusedLoadShowsTheFinalMessageAndNeverCountsDown) {
    for (const char* pszReply : {"0001&refused", "9907&no data"}) {
        SCOPED_TRACE(pszReply);
        TearDown();
        SetUp();
        Server().AddFault("0202", FaultPlan::Reply(pszReply));
        ReachLogin();
        LogIn();
        Tap("panel_notice/bt_ok");
        ASSERT_TRUE(StepUntil([&] {
            return Find("panel_popup_msg/#0")->GetPosition() == engine::Vec2{0, 0};
        }));
        EXPECT_EQ(TextOf("txt_msg"), "사용자 정보가 누락되었습니다.\n관리자에게 문의하세요");
        EXPECT_FALSE(Find("panel_circle_progress")->IsVisible());
        // A countdown starts its refresh after about nine seconds, so the 20 s that follow would
        // hold two of them; an unchanged count shows that none ran.
        const size_t nStates = Requests("0202").size();
        Advance(20.0f);
        EXPECT_EQ(Requests("0202").size(), nStates);
        Tap("panel_popup_msg/bt_ok");
        Advance(0.2f);
        EXPECT_TRUE(EndRequested());
    }
}

TEST_F(StatusViewTest, TheCountdownStepsFromTenAndRefreshesAboutNineSecondsLater) {
    OpenServiceScreen();
    // The second pass shows that a countdown restarted after its own refresh behaves like the
    // first.
    for (int nCycle = 0; nCycle < 2; ++nCycle) {
        SCOPED_TRACE(nCycle);
        RefreshNow();  // the countdown restarts from "10" and has run 0.15 s
        const size_t nStates = Requests("0202").size();
        std::vector<std::string> vtShown{TextOf("txt_refresh_time")};
        // RefreshNow has already used 0.15 s of this countdown, which is also why the first text
        // seen is "9" and not "10".
        float fElapsed = 0.15f;
        // The bound ends the loop if no refresh ever starts; the checks below then fail instead of
        // the test hanging.
        while (!Screen()->IsRefreshRunning() && fElapsed < 20) {
            Step(0.1f);
            fElapsed += 0.1f;
            // Records changes only, so the list holds each figure once however many frames it
            // stood.
            if (TextOf("txt_refresh_time") != vtShown.back())
                vtShown.push_back(TextOf("txt_refresh_time"));
        }
        EXPECT_EQ(vtShown,
                  (std::vector<std::string>{"9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}));
        // From 0.15 in steps of 0.1 the sum can reach 8.95 or 9.05, and both lie within 0.11. One
        // step earlier, 8.85, or later, 9.15, would fail.
        EXPECT_NEAR(fElapsed, 9.0f, 0.11f);
        ASSERT_TRUE(StepUntil([&] { return !Screen()->IsRefreshRunning(); }));
        EXPECT_EQ(Requests("0202").size(), nStates + 1);
        EXPECT_EQ(TextOf("txt_refresh_time"), "10");
    }
    EXPECT_TRUE(Toasts().empty());
}

TEST_F(StatusViewTest, APendingActionPausesTheCountdownWhereItStands) {
    OpenServiceScreen();
    Advance(3.0f);
    const std::string strStood = TextOf("txt_refresh_time");
    const size_t nStates = Requests("0202").size();
    // The finger stays down and no action has run, yet a held button already counts as pending and
    // stops the countdown.
    TouchDown(1, "bt_promote_refresh");
    // Long enough for two whole countdowns, so a pause that did not hold would show in the text or
    // in the request count.
    Advance(20.0f);
    EXPECT_EQ(TextOf("txt_refresh_time"), strStood);
    EXPECT_EQ(Requests("0202").size(), nStates);
    // Released outside the button, so the press is canceled and the countdown goes on without a
    // request for the promotion count.
    TouchUpOutside(1);
    Advance(1.1f);
    EXPECT_NE(TextOf("txt_refresh_time"), strStood);
}

TEST_F(StatusViewTest, AFailedRefreshSaysSoOnceAndCountsDownAgain) {
    OpenServiceScreen();
    // This one refresh has to use up all five closings: the next one is expected to need a single
    // request and to bring no second toast.
    Server().AddFault("0202", FaultPlan::CloseWithoutReply().Times(5));
    Screen()->RefreshTimeAndAddData();
    ASSERT_TRUE(StepUntil([&] { return !Screen()->IsRefreshRunning(); }));
    EXPECT_EQ(TextOf("txt_refresh_time"), "10");
    // Awaited separately, since the toast need not be there yet in the frame in which the refresh
    // is marked as finished.
    ASSERT_TRUE(StepUntil([&] { return !Toasts().empty(); }));
    // Gives a second toast time to appear before the list is compared.
    Advance(0.5f);
    EXPECT_EQ(Toasts(), std::vector<std::string>{"네트워크 오류"});
    EXPECT_FALSE(Find("panel_no_touch")->IsVisible());
    EXPECT_FALSE(Find("panel_circle_progress")->IsVisible());
    // The next refresh really runs, about nine seconds after the restart, and works again.
    const size_t nStates = Requests("0202").size();
    // Starts at 0.5 because the countdown had already restarted before the half second above.
    float fElapsed = 0.5f;
    while (!Screen()->IsRefreshRunning() && fElapsed < 20) {
        Step(0.1f);
        fElapsed += 0.1f;
    }
    EXPECT_NEAR(fElapsed, 9.0f, 0.11f);
    ASSERT_TRUE(StepUntil([&] { return !Screen()->IsRefreshRunning(); }));
    EXPECT_EQ(Requests("0202").size(), nStates + 1);
    Advance(0.5f);
    EXPECT_EQ(Toasts().size(), 1u);
}

TEST_F(StatusViewTest, ARequestCountIsShownAsTheServerSentIt) {
    OpenServiceScreen();
    for (const char* pszCount : {"1000", "12345", "1234567"}) {
        SCOPED_TRACE(pszCount);
        // A hand-written state reply: state 1, the money, the transfer number, then the count
        // under test, followed by the 98765 of the remaining count. Each lasts for one reply.
        Server().AddFault("0202", FaultPlan::Reply(std::string("0000&ok&1&1250000&0212345678&") +
                                                   pszCount + "&98765&5&30&60")
                                      .Times(1));
        RefreshNow();
        // Unlike the money, this figure gets no separators: 1000 stays "1000".
        EXPECT_EQ(TextOf("txt_call_request_count"), pszCount);
    }
}

TEST_F(StatusViewTest, ADimServiceButtonTakesNoTouchUntilItIsBrightAgain) {
    // Tells whether a tap had an effect, by either of two signs, and returns with the screen
    // unlocked so that the next tap is not swallowed by the overlay.
    const auto tapSends = [&](const char* pszButton) {
        const size_t nBefore = Requests("0207").size();
        Tap(pszButton);
        Advance(0.2f);
        // Read 0.2 s after the tap, past the 0.15 s delay. An action still waiting for its reply
        // shows here; one already finished shows in the request count.
        const bool bLocked = Find("panel_no_touch")->IsVisible();
        // A tap that acted waits for its continuation.
        EXPECT_TRUE(StepUntil([&] { return !Find("panel_no_touch")->IsVisible(); }));
        return bLocked || Requests("0207").size() > nBefore;
    };
    // The first load shows the service running: start is dim.
    OpenServiceScreen();
    EXPECT_FALSE(Bright("bt_service_start"));
    EXPECT_FALSE(tapSends("bt_service_start"));
    // A refresh shows it stopped, as another device left it: stop is dim.
    EditAccount([](DevAccount& account) { account.state = 0; });
    // The edit reaches the screen with the next state reply, so the buttons change only after this
    // refresh.
    RefreshNow();
    EXPECT_FALSE(Bright("bt_service_stop"));
    EXPECT_FALSE(tapSends("bt_service_stop"));
    // Bright again after the next refresh, and it acts.
    EditAccount([](DevAccount& account) { account.state = 1; });
    RefreshNow();
    EXPECT_TRUE(Bright("bt_service_stop"));
    EXPECT_TRUE(tapSends("bt_service_stop"));
    EXPECT_EQ(Requests("0207").back().substr(Requests("0207").back().size() - 3), "&0&");
}

TEST_F(StatusViewTest, AFailedListQueryKeepsTheRowsItShowed) {
    // Two kinds of failure: a connection closed on five attempts, and a reply that arrives but
    // refuses, which is needed just once.
    for (const FaultPlan& failure :
         {FaultPlan::CloseWithoutReply().Times(5), FaultPlan::Reply("9999&at work").Times(1)}) {
        SCOPED_TRACE(failure.reply);
        TearDown();
        SetUp();
        AddRequest(false, "K1", "01011112222", 40);
        AddRequest(false, "K2", "01033334444", 12);
        AddRequest(false, "K3", "01055556666", 3);
        OpenServiceScreen();
        // Only the list query fails. The state query of the same refresh succeeds, so the count is
        // still shown as "3" beside the kept rows.
        Server().AddFault("0205", failure);
        RefreshNow();
        ASSERT_TRUE(StepUntil([&] { return !Toasts().empty(); }));
        EXPECT_EQ(Toasts(), std::vector<std::string>{"네트워크 오류"});
        EXPECT_EQ(TextOf("txt_call_request_count"), "3");
        EXPECT_EQ(RowNames("list_request"), (std::vector<std::string>{"K1", "K2", "K3"}));
        // The rows kept are the requests kept: a call from one still reaches its requester.
        Tap("list_request/K2/bt_call");
        ASSERT_TRUE(StepUntil([&] { return !Calls().empty(); }));
        EXPECT_EQ(Calls(), std::vector<std::string>{"01033334444"});
    }
}

}  // namespace
