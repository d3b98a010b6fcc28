// The request lists: rows in key order from the shared maps, pending rows with their call
// button, completed rows without, the tabs, scrolling only when rows do not fit, and odd
// but accepted replies.
#include <algorithm>
#include <atomic>
#include <thread>

#include "tests/screen/ScreenTestSupport.h"

namespace {

class RequestListTest : public ScreenTest {
protected:
    // Looks a row up by its item name, which is the request's key. A missing row is recorded as a
    // failure and gives null, so callers check the result; strList has to name a list view.
    engine::Node* Row(const std::string& strList, const std::string& strKey) {
        auto* pList = dynamic_cast<engine::ListView*>(Find(strList));
        for (engine::Node* pItem : pList->GetItems())
            if (pItem->GetName() == strKey) return pItem;
        ADD_FAILURE() << "no row " << strKey << " in " << strList;
        return nullptr;
    }
    std::string RowText(const std::string& strList, const std::string& strKey,
                        const char* pszText) {
        engine::Node* pRow = Row(strList, strKey);
        auto* pText = pRow ? dynamic_cast<engine::Text*>(pRow->GetChildByName(pszText)) : nullptr;
        return pText ? pText->GetString() : "<none>";
    }
    // Each row adds 0 or 1 by whether it has a bt_call at all; a hidden button still counts.
    size_t CallButtons(const std::string& strList) {
        size_t nButtons = 0;
        for (engine::Node* pItem : dynamic_cast<engine::ListView*>(Find(strList))->GetItems())
            nButtons += pItem->GetChildByName("bt_call") != nullptr;
        return nButtons;
    }
    engine::ListView* List(const char* pszName) {
        return dynamic_cast<engine::ListView*>(Find(pszName));
    }
};

TEST_F(RequestListTest, RowsStandInKeyOrderWithTheirTextsAndOnlyPendingRowsCanCall) {
    AddRequest(false, "9", "01011112222", 40);
    AddRequest(false, "A", "0212345678", 3);
    AddRequest(false, "10", "01033334444", 12);
    AddRequest(true, "7", "01055556666", 90);
    OpenServiceScreen();
    // Keys compare as text, not as numbers: '1' < '9' < 'A' puts "10" before "9".
    EXPECT_EQ(RowNames("list_request"), (std::vector<std::string>{"10", "9", "A"}));
    EXPECT_EQ(RowNames("list_complete"), (std::vector<std::string>{"7"}));
    // Dashes depend on the prefix: eleven digits split 3-4-4, while the ten digits after an 02
    // start split 2-4-4.
    EXPECT_EQ(RowText("list_request", "9", "txt_tel_num"), "010-1111-2222");
    EXPECT_EQ(RowText("list_request", "A", "txt_tel_num"), "02-1234-5678");
    EXPECT_EQ(RowText("list_request", "9", "txt_pass_min"), "40");
    EXPECT_EQ(RowText("list_request", "9", "txt_request_ymd").size(), 10u);  // YYYY-MM-DD
    EXPECT_EQ(RowText("list_request", "9", "txt_request_hms").size(), 8u);   // HH:MM:SS
    // The completed request arrived 90 minutes ago, yet its row shows a dash instead of a waiting
    // time.
    EXPECT_EQ(RowText("list_complete", "7", "txt_pass_min"), "-");
    EXPECT_EQ(CallButtons("list_request"), 3u);
    EXPECT_EQ(CallButtons("list_complete"), 0u);
    // A row that lies outside the view is excused; a row on screen must have its button on screen
    // too.
    for (engine::Node* pItem : List("list_request")->GetItems())
        EXPECT_TRUE(Shown(pItem->GetChildByName("bt_call")) || !Shown(pItem)) << pItem->GetName();
}

TEST_F(RequestListTest, ARefreshRebuildsThePendingListAtItsTopWithOneButtonPerRow) {
    for (int i = 0; i < 8; ++i) AddRequest(false, "k" + std::to_string(i), "01012345678", i);
    OpenServiceScreen();
    // Scrolled away first, so that the offset of 0 checked after the refresh can only come from
    // the rebuild.
    List("list_request")->SetScrollOffset(200);
    EditAccount([](DevAccount& account) {
        // One request leaves and one comes, so there are eight before and after. Rows added to the
        // old ones instead of replacing them would show as sixteen buttons.
        account.pending.erase(account.pending.begin());
        account.pending.push_back(
            DevCallRequest{"k9", "01099998888", account.pending.back().arrivedAt});
    });
    RefreshNow();
    EXPECT_EQ(RowNames("list_request"),
              (std::vector<std::string>{"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k9"}));
    EXPECT_EQ(CallButtons("list_request"), 8u);
    EXPECT_EQ(List("list_request")->GetScrollOffset(), 0.0f);
    // Each rebuilt row's button still reaches its request.
    Tap("list_request/k1/bt_call");
    // The call may arrive some frames after the tap, so frames run until the sink has recorded
    // one. The number belongs to k1 and its neighbours but not to the new k9.
    ASSERT_TRUE(StepUntil([&] { return !Calls().empty(); }));
    EXPECT_EQ(Calls().back(), "01012345678");
}

TEST_F(RequestListTest, TheTabsShowOneListAtATimeAndMoveTheirMarks) {
    OpenServiceScreen();
    // The complete tab is tapped twice in a row: a tap on the tab already open must leave the same
    // list and mark showing.
    for (const char* pszTab : {"bt_tab_complete", "bt_tab_complete", "bt_tab_request"}) {
        SCOPED_TRACE(pszTab);
        const bool bComplete = std::string(pszTab) == "bt_tab_complete";
        Tap(pszTab);
        EXPECT_EQ(List("list_complete")->IsVisible(), bComplete);
        EXPECT_EQ(List("list_request")->IsVisible(), !bComplete);
        // "#0" is the tab's direct child with tag 0, the mark that only the open tab shows.
        EXPECT_EQ(Find("bt_tab_complete/#0")->IsVisible(), bComplete);
        EXPECT_EQ(Find("bt_tab_request/#0")->IsVisible(), !bComplete);
        // Tap runs no frame, so this sees the blocking panel as the handler left it; the 0.2 s
        // that follow let it go again.
        EXPECT_TRUE(Find("panel_no_touch")->IsVisible());
        Advance(0.2f);
        EXPECT_FALSE(Find("panel_no_touch")->IsVisible());
        EXPECT_TRUE(dynamic_cast<engine::Widget*>(Find(pszTab))->IsTouchEnabled());
    }
}

TEST_F(RequestListTest, ScrollingTurnsOnOnlyWhenTheRowsDoNotFit) {
    // Rows of 170 with a margin of 16 in a view of 612: three fit, four do not.
    for (int nRows : {0, 3, 4}) {
        SCOPED_TRACE(nRows);
        // A full fixture cycle for each count, so the screen starts over and the account is added
        // again without requests. The calls stay paired: the framework's SetUp comes before the
        // first TearDown here, and its TearDown follows the last SetUp.
        TearDown();
        SetUp();
        for (int i = 0; i < nRows; ++i)
            AddRequest(false, "k" + std::to_string(i), "01012345678", i);
        OpenServiceScreen();
        auto* pList = List("list_request");
        // With no rows there is nothing to measure, and the expected inner size is 0 anyway.
        const float fRow =
            pList->GetItems().empty() ? 0 : pList->GetItems()[0]->GetContentSize().height;
        const float fInner = Screen()->GetScrollInnerSize(pList);
        // Margins lie only between rows, one fewer than the rows: 3 * 170 + 2 * 16 = 542 fits into
        // 612, 4 * 170 + 3 * 16 = 728 does not.
        EXPECT_FLOAT_EQ(fInner,
                        nRows == 0 ? 0 : nRows * fRow + (nRows - 1) * pList->GetItemsMargin());
        const bool bScrolls = fInner > pList->GetContentSize().height;
        EXPECT_EQ(bScrolls, nRows == 4);
        EXPECT_EQ(pList->IsBounceEnabled(), bScrolls);
        EXPECT_EQ(pList->IsTouchEnabled(), bScrolls);
        // The bar is checked only for lists that fit, because an update that turns scrolling on
        // leaves the bar as it was.
        if (!bScrolls) {
            EXPECT_FALSE(pList->IsScrollBarEnabled());
        }
    }
}

TEST_F(RequestListTest, OddRepliesGiveASensibleList) {
    // Accepted by the protocol, odd for the screen: shown as received, never lost or doubled.
    Server().AddFault("0205",
                      FaultPlan::Reply("0000&ok"
                                       "&k1^20261224^093000^0101234abcd^12"
                                       "&k2^20261224^093000^012345678901234567890123456789^x7"
                                       "&k1^20261224^101500^01099998888^3"
                                       "&txt_money^2026122^9300^01011112222^"
                                       "&bt_call^20261224^093000^01012345678^1"));
    OpenServiceScreen();
    // Five records give four rows: the second k1 replaces the first in the map instead of adding a
    // row.
    EXPECT_EQ(RowNames("list_request"),
              (std::vector<std::string>{"bt_call", "k1", "k2", "txt_money"}));
    EXPECT_EQ(RowText("list_request", "k1", "txt_tel_num"), "010-9999-8888");  // the later record
    EXPECT_EQ(RowText("list_request", "k1", "txt_pass_min"), "3");
    EXPECT_EQ(RowText("list_request", "k2", "txt_pass_min"), "x7");
    EXPECT_FALSE(RowText("list_request", "k2", "txt_tel_num").empty());
    // The date has seven digits and the time four, too few for either format, so both texts stay
    // empty while the row itself is kept.
    EXPECT_EQ(RowText("list_request", "txt_money", "txt_request_ymd"), "");
    EXPECT_EQ(RowText("list_request", "txt_money", "txt_request_hms"), "");
    // Keys named like nodes of the layout shadow nothing.
    EXPECT_EQ(
        dynamic_cast<engine::Text*>(Find("panel_tolvex")->GetChildByName("txt_money"))->GetString(),
        "1,250,000");
    // The row that is itself named bt_call adds only the button inside it, so the count equals the
    // number of rows.
    EXPECT_EQ(CallButtons("list_request"), 4u);

    // An empty list.
    Server().ClearFaults();
    Server().AddFault("0205", FaultPlan::Reply("9907&no data"));
    RefreshNow();
    // The 9907 reply takes the list from four rows to none and counts as an answer, not an error,
    // hence no toast.
    EXPECT_TRUE(RowNames("list_request").empty());
    EXPECT_TRUE(Toasts().empty());
}

TEST_F(RequestListTest, TwoThousandRequestsAreRowsInKeyOrder) {
    OpenServiceScreen();
    {
        // The map is shared with the workers, so it is filled under the lock, which ends with this
        // block, before the screen rebuilds its list. No frame runs in between that could start a
        // refresh and replace the entries.
        std::lock_guard lock(g_mutexApp);
        // Keys run from 100000 to 101999, all six digits long, so text order and number order
        // agree.
        for (int i = 0; i < 2000; ++i)
            g_mapReqConfNo[std::to_string(100000 + i)] =
                CALL_DATA{"20261224", "093000", "01012345678", "5"};
    }
    Screen()->SetListDataConfNo();
    const auto vtNames = RowNames("list_request");
    ASSERT_EQ(vtNames.size(), 2000u);
    EXPECT_TRUE(std::is_sorted(vtNames.begin(), vtNames.end()));
    EXPECT_EQ(CallButtons("list_request"), 2000u);
}

}  // namespace

namespace {

// Two hundred refreshes while the server's list keeps changing and an operator's action
// overlaps some of them: every rebuild shows the map it read, one button per row.
TEST_F(RequestListTest, TwoHundredRefreshesWithTheListChangingUnderThem) {
    OpenServiceScreen();
    std::atomic<bool> bStop{false};
    // Edits the server's model from a second thread about every 300 microseconds, so a refresh can
    // meet the list in any state.
    std::thread changer([&] {
        for (int n = 0; !bStop; ++n) {
            Server().Model().EditAccount(kUser, [&](DevAccount& account) {
                // Keeps the list short: once it holds 13, each turn drops the oldest before adding
                // one, so it moves between 12 and 13.
                if (account.pending.size() > 12) account.pending.erase(account.pending.begin());
                account.pending.push_back(
                    DevCallRequest{"r" + std::to_string(n), "01012345678", Server().Model().Now()});
            });
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    for (int nCycle = 0; nCycle < 200; ++nCycle) {
        // Every tenth cycle, 20 of the 200, starts the operator's action just before the refresh
        // so that the two overlap.
        if (nCycle % 10 == 0) Tap("bt_promote_refresh");
        RefreshNow();
        // RefreshNow waits for the refresh alone; the tapped action may still hold the blocking
        // panel.
        ASSERT_TRUE(StepUntil([&] { return !Find("panel_no_touch")->IsVisible(); }));
        ReqConfMap shown;
        {
            // Rows are compared with the map the screen reads, not with the server's list, which
            // has moved on by now. The copy is taken under the lock and compared after it is
            // released.
            std::lock_guard lock(g_mutexApp);
            shown = g_mapReqConfNo;
        }
        std::vector<std::string> vtKeys;
        for (const auto& entry : shown) vtKeys.push_back(entry.first);
        ASSERT_EQ(RowNames("list_request"), vtKeys);
        ASSERT_EQ(CallButtons("list_request"), vtKeys.size());
    }
    // Has to come before the join: the changer loops until it sees the flag.
    bStop = true;
    changer.join();
    EXPECT_TRUE(Toasts().empty());
}

}  // namespace

namespace {

TEST_F(RequestListTest, ListHelpersMeasureRowsAndFindTheShownList) {
    Launch();
    Tolvex* pScreen = Screen();
    // This list is never put into the scene, so its sizes are exactly those set here, free of
    // layout.
    engine::ListView view;
    view.SetDirection(engine::ListDirection::kVertical);
    view.SetItemsMargin(10);
    EXPECT_EQ(pScreen->GetScrollInnerSize(&view), 0.0f);
    for (int i = 0; i < 3; ++i) {
        auto row = std::make_unique<engine::Node>();
        row->SetContentSize({500, 100});
        view.PushBackCustomItem(std::move(row));
    }
    // Three rows of 100 and two margins of 10: 300 + 20 = 320.
    EXPECT_EQ(pScreen->GetScrollInnerSize(&view), 320.0f);
    // Exactly filled: no scrolling; one point more of rows than of view: scrolling.
    view.SetContentSize({500, 320});
    pScreen->UpdateScrollEnable(&view);
    EXPECT_FALSE(view.IsTouchEnabled());
    EXPECT_FALSE(view.IsBounceEnabled());
    EXPECT_FALSE(view.IsScrollBarEnabled());
    view.SetContentSize({500, 319});
    pScreen->UpdateScrollEnable(&view);
    EXPECT_TRUE(view.IsTouchEnabled());
    EXPECT_TRUE(view.IsBounceEnabled());
    EXPECT_FALSE(view.IsScrollBarEnabled());  // never switched back on
    // Without a direction there is no axis to add up, so the size is 0 although the rows are still
    // there.
    view.SetDirection(engine::ListDirection::kNone);
    EXPECT_EQ(pScreen->GetScrollInnerSize(&view), 0.0f);

    // No list shown: -1, and switching the shown list's touch does nothing.
    Tolvex::ListViewList vtLists{List("list_request"), List("list_complete")};
    EXPECT_EQ(pScreen->GetListIndex(vtLists), 0);
    vtLists[0]->SetVisible(false);
    EXPECT_EQ(pScreen->GetListIndex(vtLists), -1);
    const bool bTouch0 = vtLists[0]->IsTouchEnabled(), bTouch1 = vtLists[1]->IsTouchEnabled();
    // Asks for the opposite of the first list's state, so a call that did reach that list would
    // show as a change.
    pScreen->SetScrollTouch(vtLists, !bTouch0);
    EXPECT_EQ(vtLists[0]->IsTouchEnabled(), bTouch0);
    EXPECT_EQ(vtLists[1]->IsTouchEnabled(), bTouch1);
    Tolvex::ListViewList vtNone;
    EXPECT_EQ(pScreen->GetListIndex(vtNone), -1);
}

TEST_F(RequestListTest, HidingTheSpinnerThatNeverShowedDoesNothing) {
    Launch();
    engine::Node* pPanel = Find("panel_circle_progress");
    engine::Node* pSpinner = Find("img_circle_progress");
    Screen()->SetActionCircleProgress(EPopupMode::kClose);
    // Far longer than the 0.1 s the spinner takes to shrink, so an animation started by mistake
    // would have changed the scale by now.
    Advance(0.5f);
    EXPECT_FALSE(pPanel->IsVisible());
    EXPECT_TRUE(pSpinner->IsVisible());
    EXPECT_EQ(pSpinner->GetScaleX(), 1.0f);
    EXPECT_EQ(pSpinner->GetNumberOfRunningActions(), 0);
}

}  // namespace
