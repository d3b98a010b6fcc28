// The transfer-number popup: the rows with the number in force marked, choosing one,
// closing without change, applying a change, and the failures.
#include "tests/screen/ScreenTestSupport.h"

namespace {

// Each helper looks its nodes up afresh, so nothing read in one opening of the popup is carried
// into the next. Waits go through StepUntil with a visible sign of the end of a step, since
// opening and closing take several frames.
class TransferPopupTest : public ScreenTest {
protected:
    // Rows are named by the bare digits, not by the dashed text they show. Callers use the pointer
    // unchecked, so ask only for a number known to be listed.
    engine::Button* Row(const std::string& strNumber) {
        for (engine::Node* pItem : List()->GetItems())
            if (pItem->GetName() == strNumber) return dynamic_cast<engine::Button*>(pItem);
        ADD_FAILURE() << "no row " << strNumber;
        return nullptr;
    }
    engine::ListView* List() { return dynamic_cast<engine::ListView*>(Find("list_transfer_num")); }
    // Tag 1 holds the row's position counted from one and tag 2 the dashed number; tag 0 is the
    // mark that Marked reads.
    std::string Child(engine::Node* pRow, int nTag) {
        return dynamic_cast<engine::Text*>(pRow->GetChildByTag(nTag))->GetString();
    }
    bool Marked(engine::Node* pRow) { return pRow->GetChildByTag(0)->IsVisible(); }
    std::string Chosen() { return TextOf("panel_popup_transfer_num/txt_transfer_num"); }
    void Open() {
        Tap("bt_transfer_num");
        // Rows alone cannot end the wait, because an empty list would never get there; for that
        // case the overlay must be gone and the panel at rest at the origin.
        ASSERT_TRUE(StepUntil([&] {
            return List()->GetItemCount() > 0 ||
                   (!Find("panel_no_touch")->IsVisible() &&
                    Find("panel_popup_transfer_num/#0")->GetPosition() == engine::Vec2{0, 0});
        }));
        // With rows present the wait above may end while the panel still moves, so a little more
        // time passes before anything is tapped.
        Advance(0.2f);
    }
    // Takes the button's name because bt_close and bt_apply both end in a hidden popup. A failed
    // ASSERT here leaves only this helper, not the calling test.
    void Close(const char* pszButton) {
        Tap(pszButton);
        ASSERT_TRUE(StepUntil([&] { return !Find("panel_popup_transfer_num")->IsVisible(); }));
    }
};

TEST_F(TransferPopupTest, TheNumberInForceIsMarkedAndAnotherCanBeChosen) {
    OpenServiceScreen();
    Open();
    ASSERT_EQ(RowNames("list_transfer_num"),
              (std::vector<std::string>{"0311112222", "0212345678", "01099998888"}));
    EXPECT_EQ(Child(Row("0311112222"), 1), "1");
    EXPECT_EQ(Child(Row("01099998888"), 1), "3");
    EXPECT_EQ(Child(Row("01099998888"), 2), "010-9999-8888");
    EXPECT_EQ(Chosen(), "02-1234-5678");
    EXPECT_TRUE(Marked(Row("0212345678")));
    // The marked row is dimmed and takes no touch, so the number already chosen cannot be tapped
    // again. Choosing another row must move all three states together, as the checks after the tap
    // show.
    EXPECT_FALSE(Row("0212345678")->IsBright());
    EXPECT_FALSE(Row("0212345678")->IsTouchEnabled());
    EXPECT_FALSE(Marked(Row("0311112222")));
    EXPECT_TRUE(Row("0311112222")->IsBright());
    EXPECT_FALSE(Find("panel_circle_progress")->IsVisible());

    Tap("list_transfer_num/01099998888");
    // Taken at once: the overlay never outlives the handler.
    EXPECT_FALSE(Find("panel_no_touch")->IsVisible());
    EXPECT_TRUE(Marked(Row("01099998888")));
    EXPECT_FALSE(Row("01099998888")->IsBright());
    EXPECT_FALSE(Marked(Row("0212345678")));
    EXPECT_TRUE(Row("0212345678")->IsBright());
    EXPECT_TRUE(Row("0212345678")->IsTouchEnabled());
    EXPECT_EQ(Chosen(), "010-9999-8888");

    // Closing sends nothing; the next opening marks the number in force again.
    Close("bt_close");
    EXPECT_EQ(Find("panel_popup_transfer_num")->GetPosition(), (engine::Vec2{-1080, 0}));
    EXPECT_EQ(List()->GetItemCount(), 0u);
    EXPECT_TRUE(Requests("0208").empty());
    EXPECT_FALSE(Find("panel_no_touch")->IsVisible());
    // The refresh time has to change within 1.1 s, which shows that the screen behind goes on
    // updating once the popup is closed.
    const std::string strStood = TextOf("txt_refresh_time");
    Advance(1.1f);
    EXPECT_NE(TextOf("txt_refresh_time"), strStood);
    Open();
    EXPECT_TRUE(Marked(Row("0212345678")));
    EXPECT_EQ(Chosen(), "02-1234-5678");
}

TEST_F(TransferPopupTest, ApplyingSendsTheDigitsOfANewNumberAndNothingForTheSameOne) {
    OpenServiceScreen();
    Open();
    Close("bt_apply");  // the number in force: nothing to send
    EXPECT_TRUE(Requests("0208").empty());

    Open();
    Tap("list_transfer_num/0311112222");
    Tap("bt_apply");
    ASSERT_TRUE(StepUntil([&] { return !Find("panel_popup_transfer_num")->IsVisible(); }));
    // An ASSERT, because the next check indexes the first request.
    ASSERT_EQ(Requests("0208").size(), 1u);
    // The request carries the bare digits 0311112222, while the screen afterwards shows the same
    // number as 031-111-2222.
    EXPECT_EQ(Requests("0208")[0],
              std::string("0208&0000&") + kUser + "&" + g_pSrvEnv->m_szLoginToken + "&0311112222&");
    EXPECT_EQ(TextOf("panel_tolvex/txt_transfer_num"), "031-111-2222");
    EXPECT_FALSE(Find("panel_circle_progress")->IsVisible());
    EXPECT_FALSE(Find("panel_no_touch")->IsVisible());
}

TEST_F(TransferPopupTest, AnEmptyListOrOneWithoutTheNumberInForceMarksNothing) {
    for (auto vtNumbers :
         {std::vector<std::string>{}, std::vector<std::string>{"0311112222", "01099998888"}}) {
        SCOPED_TRACE(vtNumbers.size());
        // Each pass starts from a fresh screen and server. The framework's own SetUp precedes the
        // first TearDown and its TearDown follows the last SetUp, so the calls stay paired.
        TearDown();
        SetUp();
        // The account is edited before the service screen opens, so nothing has been loaded from
        // the old list.
        EditAccount([&](DevAccount& account) { account.transferNums = vtNumbers; });
        OpenServiceScreen();
        Open();
        EXPECT_EQ(RowNames("list_transfer_num"), vtNumbers);
        // Checks nothing when the list is empty; there the comparison of row names is what counts.
        for (engine::Node* pItem : List()->GetItems()) EXPECT_FALSE(Marked(pItem));
        EXPECT_FALSE(List()->IsTouchEnabled());
        // The number in force is shown even though no row carries it, so this text does not depend
        // on finding a row.
        EXPECT_EQ(Chosen(), "02-1234-5678");
        EXPECT_FALSE(Find("panel_no_touch")->IsVisible());
        Close("bt_apply");
        EXPECT_TRUE(Requests("0208").empty());
    }
}

TEST_F(TransferPopupTest, FailuresHideTheSpinnerBeforeTheMessage) {
    for (const char* pszCode : {"0204", "0208"}) {
        SCOPED_TRACE(pszCode);
        TearDown();
        SetUp();
        OpenServiceScreen();
        // Planted once the screen is open, so the fault meets only what the popup asks for: 0204
        // fails on opening, 0208 on applying.
        Server().AddFault(pszCode, FaultPlan::Reply("9999&at work"));
        Tap("bt_transfer_num");
        if (std::string(pszCode) == "0208") {
            ASSERT_TRUE(StepUntil([&] { return List()->GetItemCount() == 3; }));
            Advance(0.2f);
            Tap("list_transfer_num/0311112222");
            Tap("bt_apply");
        }
        ASSERT_TRUE(StepUntil([&] { return Find("panel_popup_msg")->IsVisible(); }));
        // Gone while the message is still sliding in.
        Advance(0.15f);
        EXPECT_FALSE(Find("panel_circle_progress")->IsVisible());
        // Shows that the spinner was checked during the slide; with the message already at rest,
        // the check above would say nothing about the order.
        EXPECT_NE(Find("panel_popup_msg/#0")->GetPosition(), (engine::Vec2{0, 0}));
        ASSERT_TRUE(StepUntil([&] {
            return Find("panel_popup_msg/#0")->GetPosition() == engine::Vec2{0, 0};
        }));
        EXPECT_FALSE(Find("panel_circle_progress")->IsVisible());
        EXPECT_EQ(TextOf("txt_msg"), "네트워크 연결 상태가 좋지않습니다.\n다시 시작해주세요.");
    }
}

}  // namespace
