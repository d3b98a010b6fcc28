// The service screen's server actions and their continuations: stop and start, the
// promotion count, a handled request with its call, and a failure ending in the message.
#include "platform/engine/scene/ImageView.h"
#include "tests/screen/ScreenTestSupport.h"

namespace {

// Drives the actions of the loaded service screen through real taps and checks three ends of each:
// the request the development server recorded, the screen after the reply, and the calls handed to
// the host. Tests set up the account first, open the screen, then tap, since the load reads the
// account. Most use TapAndWait, which returns once the server holds a new request and the overlay
// is hidden. A placed call keeps the overlay up, so those tests wait on Calls() instead. The
// request map and the call flag are shared with the screen and are touched under g_mutexApp.
class ServiceActionTest : public ScreenTest {
protected:
    engine::Widget* W(const std::string& strPath) {
        return dynamic_cast<engine::Widget*>(Find(strPath));
    }
    std::string StatePicture() {
        return dynamic_cast<engine::ImageView*>(Find("img_service_state"))->GetTextureName();
    }
    // Taps and waits for the action's continuation (the overlay lifted again).
    void TapAndWait(const std::string& strPath, const std::string& strCode) {
        // Counted before the tap, so the wait needs a new request: 0207 is sent twice in one test,
        // and the first record must not satisfy the second wait.
        const size_t nBefore = Requests(strCode).size();
        Tap(strPath);
        // A failed ASSERT leaves this helper only; the calling test runs on, so its later checks
        // may fail as well.
        ASSERT_TRUE(StepUntil([&] {
            return Requests(strCode).size() > nBefore && !Find("panel_no_touch")->IsVisible();
        }));
    }
};

TEST_F(ServiceActionTest, StopThenStartLeavesOnlyTheOppositeButtonBright) {
    OpenServiceScreen();
    ASSERT_TRUE(W("bt_service_stop")->IsBright());
    TapAndWait("bt_service_stop", "0207");
    // The fields are code, 0000, user, login token and the wanted state, closed by a separator.
    // Stop sends 0 and start sends 1.
    EXPECT_EQ(Requests("0207").back(),
              std::string("0207&0000&") + kUser + "&" + g_pSrvEnv->m_szLoginToken + "&0&");
    EXPECT_EQ(StatePicture(), "MainScene/tolvex_service_state_00.png");
    EXPECT_TRUE(W("bt_service_start")->IsBright());
    EXPECT_TRUE(W("bt_service_start")->IsTouchEnabled());
    EXPECT_FALSE(W("bt_service_stop")->IsBright());
    EXPECT_FALSE(W("bt_service_stop")->IsTouchEnabled());

    TapAndWait("bt_service_start", "0207");
    // The last three characters hold the state field with both separators, so "&1&" cannot match
    // part of a longer value.
    EXPECT_EQ(Requests("0207").back().substr(Requests("0207").back().size() - 3), "&1&");
    EXPECT_EQ(StatePicture(), "MainScene/tolvex_service_state_01.png");
    EXPECT_TRUE(W("bt_service_stop")->IsBright());
    EXPECT_FALSE(W("bt_service_start")->IsBright());
    EXPECT_FALSE(W("bt_service_start")->IsTouchEnabled());
    // A dim button stays untouchable through every later unlock.
    TapAndWait("bt_promote_refresh", "0210");
    EXPECT_FALSE(W("bt_service_start")->IsTouchEnabled());
}

TEST_F(ServiceActionTest, ThePromotionCountIsShownWithSeparators) {
    OpenServiceScreen();
    TapAndWait("bt_promote_refresh", "0210");
    EXPECT_EQ(TextOf("txt_promote_count"), "1,234");
    EXPECT_TRUE(W("bt_promote_refresh")->IsTouchEnabled());
}

TEST_F(ServiceActionTest, AHandledRequestIsCalledAndAppendedToTheCompletedList) {
    AddRequest(false, "5", "01011112222", 40);
    AddRequest(false, "6", "01033334444", 2);
    AddRequest(true, "1", "01055556666", 100);
    OpenServiceScreen();
    Tap("list_request/6/bt_call");
    // TapAndWait would not fit: after a call the overlay stays up, as the end of this test checks.
    ASSERT_TRUE(StepUntil([&] { return !Calls().empty(); }));
    Step();
    EXPECT_EQ(Calls(), std::vector<std::string>{"01033334444"});
    EXPECT_EQ(Requests("0209").back(),
              std::string("0209&0000&") + kUser + "&" + g_pSrvEnv->m_szLoginToken + "&6&");
    // Key 1 was completed before the load and 6 is handled now, so the order shows that the new
    // row goes to the end.
    EXPECT_EQ(RowNames("list_complete"), (std::vector<std::string>{"1", "6"}));
    auto* pList = dynamic_cast<engine::ListView*>(Find("list_complete"));
    engine::Node* pAdded = pList->GetItems().back();
    EXPECT_EQ(dynamic_cast<engine::Text*>(pAdded->GetChildByName("txt_pass_min"))->GetString(),
              "-");
    EXPECT_EQ(dynamic_cast<engine::Text*>(pAdded->GetChildByName("txt_tel_num"))->GetString(),
              "010-3333-4444");
    EXPECT_EQ(pAdded->GetChildByName("bt_call"), nullptr);
    // The pending row stays until the next refresh; the dialer's trip away lifts the overlay.
    EXPECT_EQ(RowNames("list_request"), (std::vector<std::string>{"5", "6"}));
    {
        std::lock_guard lock(g_mutexApp);
        EXPECT_TRUE(g_bCalled);
    }
    EXPECT_TRUE(Find("panel_no_touch")->IsVisible());
}

TEST_F(ServiceActionTest, ACallThatNeverTookTheApplicationAwayUnlocksAfterAWhile) {
    AddRequest(false, "5", "01011112222", 40);
    OpenServiceScreen();
    // Moves the countdown on to 2.15 s, so the text remembered next comes from the middle of a
    // run.
    Advance(2.0f);
    const std::string strStood = TextOf("txt_refresh_time");
    Tap("list_request/5/bt_call");
    ASSERT_TRUE(StepUntil([&] { return !Calls().empty(); }));
    // The dialer could not place the call: the application stays in front. For a few
    // seconds the screen waits for the dialer, as for a real call.
    Advance(4.5f);
    EXPECT_TRUE(Find("panel_no_touch")->IsVisible());
    EXPECT_EQ(TextOf("txt_refresh_time"), strStood);
    // Together with the 4.5 s above this brackets the time limit: still locked at 4.5 s, unlocked
    // by 5.5 s on the engine's clock.
    Advance(1.0f);
    EXPECT_FALSE(Find("panel_no_touch")->IsVisible());
    {
        // The braces release g_mutexApp before the next Advance, so the test does not hold it
        // while frames are stepped.
        std::lock_guard lock(g_mutexApp);
        EXPECT_FALSE(g_bCalled);
    }
    // Unlocked as after any finished action: the countdown runs on, the buttons act.
    Advance(1.1f);
    // 1.1 s is longer than one countdown step of a second, so the text has to change wherever in a
    // second it stood.
    EXPECT_NE(TextOf("txt_refresh_time"), strStood);
    TapAndWait("bt_promote_refresh", "0210");
    EXPECT_EQ(TextOf("txt_promote_count"), "1,234");
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(ServiceActionTest, AHandledRequestWhoseKeyLeftThePendingListCallsNobodyAndUnlocks) {
    AddRequest(false, "5", "01011112222", 40);
    OpenServiceScreen();
    {
        std::lock_guard lock(g_mutexApp);
        // Leaves the row on the screen while its key is gone from the map, so the tap still sends
        // 0209 but finds no number to call.
        g_mapReqConfNo.clear();
    }
    TapAndWait("list_request/5/bt_call", "0209");
    Advance(0.5f);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(RowNames("list_complete"), std::vector<std::string>{});
    EXPECT_FALSE(Find("panel_no_touch")->IsVisible());
}

TEST_F(ServiceActionTest, AFailedActionEndsInTheNetworkMessage) {
    const struct {
        const char* pszTap;
        const char* pszCode;
    } cases[] = {
        {"bt_service_stop", "0207"},
        {"bt_promote_refresh", "0210"},
        {"list_request/5/bt_call", "0209"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCode);
        // Each case needs a fresh server and screen. Tearing down first balances the SetUp that
        // the framework ran, and leaves the last SetUp for the framework's own TearDown.
        TearDown();
        SetUp();
        AddRequest(false, "5", "01011112222", 40);
        OpenServiceScreen();
        // Added after the screen has loaded, so the load runs normally and the tapped action meets
        // the failing reply.
        Server().AddFault(c.pszCode, FaultPlan::Reply("9999&at work"));
        Tap(c.pszTap);
        ASSERT_TRUE(StepUntil([&] {
            return Find("panel_popup_msg/#0")->GetPosition() == engine::Vec2{0, 0};
        }));
        EXPECT_EQ(TextOf("txt_msg"), "네트워크 연결 상태가 좋지않습니다.\n다시 시작해주세요.");
        EXPECT_TRUE(Calls().empty());
        Tap("panel_popup_msg/bt_ok");
        // Longer than the 0.15 s by which a tap's action is deferred.
        Advance(0.2f);
        EXPECT_TRUE(EndRequested());
    }
}

}  // namespace
