// The start-up chain: the scene, the saved login in the form, the version check in both
// outcomes, and a layout that lacks nodes.
#include <fstream>

#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/resources/KeyValueStore.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/engine/scene/TextField.h"
#include "platform/store/CredentialStore.h"
#include "screen/Tolvex.h"
#include "tests/engine/TempFolder.h"
#include "tests/screen/ScreenTestSupport.h"
#include "tests/support/FileText.h"

namespace {

// Builds the scene in different starting conditions and checks what stands on it before and after
// the version check. The conditions are arranged before Launch: faults and versions on the server,
// the saved id in g_pUserKey, the password in the device's credential store, or an altered layout
// on the asset search path. The version check starts on the frame after Launch, so tests of the
// plain scene inspect it without stepping, and the others step until the login panel or the
// message has arrived.
class StartUpTest : public ScreenTest {};

TEST_F(StartUpTest, AcceptedVersionSlidesTheLoginPanelInAndLiftsTheOverlay) {
    Launch();
    // Before the check answers, the overlay from the layout covers everything.
    EXPECT_TRUE(Find("panel_no_touch")->IsVisible());
    ReachLogin();
    ASSERT_EQ(Requests("0001").size(), 1u);
    // The version request ends with the version name, without a closing separator, and carries
    // neither user nor token because nobody is logged in yet.
    EXPECT_EQ(Requests("0001")[0], std::string("0001&0000&") + g_pSrvEnv->m_szAppVersionName);
    auto* pLogin = dynamic_cast<engine::Widget*>(Find("bt_login"));
    EXPECT_TRUE(pLogin->IsTouchEnabled());
    EXPECT_TRUE(pLogin->IsPressedActionEnabled());
    EXPECT_FALSE(Shown(Find("panel_popup_msg/#0")));
}

TEST_F(StartUpTest, EveryOtherVersionOutcomeShowsTheUpdateMessageWhoseButtonEndsTheApplication) {
    const struct {
        const char* pszWhy;
        std::function<void(DevServer&)> fnArrange;
    } cases[] = {
        {"outdated version", [](DevServer& server) { server.Model().SetVersions({"9.9.9.9"}); }},
        {"server at work", [](DevServer& server) { server.Model().SetMaintenance(true); }},
        {"no reply",
         [](DevServer& server) { server.AddFault("0001", FaultPlan::CloseWithoutReply()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        TearDown();
        SetUp();
        // Has to precede Launch, because the version check goes out with the first frames.
        c.fnArrange(Server());
        Launch();
        // The panel's position alone is not enough: a tap made while the overlay is still visible
        // would land on the overlay instead of the button.
        ASSERT_TRUE(StepUntil([&] {
            return Find("panel_popup_msg/#0")->GetPosition() == engine::Vec2{0, 0} &&
                   !Find("panel_no_touch")->IsVisible();
        }));
        EXPECT_EQ(TextOf("txt_msg"), "업데이트를 확인해주세요");
        EXPECT_FALSE(Shown(Find("bt_login")));
        {
            std::lock_guard lock(g_mutexApp);
            // Planted so that the check for an empty map below proves something; without an entry
            // the map would be empty anyway.
            g_mapReqConfNo["1"] = CALL_DATA{};
        }
        Tap("panel_popup_msg/bt_ok");
        ASSERT_TRUE(StepUntil([&] { return EndRequested(); }));
        // Held to the end of this pass and released before the next one calls TearDown.
        std::lock_guard lock(g_mutexApp);
        EXPECT_TRUE(g_mapReqConfNo.empty());
    }
}

TEST_F(StartUpTest, SavedLoginFillsTheForm) {
    // The password lives in the credential store under the writable path, apart from the id in
    // g_pUserKey. That is why the id can be saved without it.
    auto store = [] {
        return store::OpenDeviceCredentialStore(Engine().GetAssetPaths().GetWritablePath());
    };
    // Nothing saved: the layout's placeholders stay, the check box is unselected.
    Launch();
    auto* pID = dynamic_cast<engine::TextField*>(Find("txt_input_user_id"));
    auto* pPw = dynamic_cast<engine::TextField*>(Find("txt_input_pw"));
    auto* pCheck = dynamic_cast<engine::CheckBox*>(Find("check_save_pw"));
    EXPECT_EQ(pID->GetString(), "");
    EXPECT_FALSE(pID->GetPlaceHolder().empty());
    EXPECT_FALSE(pCheck->IsSelected());

    // A saved id without a password: the id is used, the box stays unselected.
    g_pUserKey->SetStringForKey("user_id", "saved-op");
    Launch();
    // Launch has built the scene anew, so the fields are looked up again; pointers taken earlier
    // belong to the previous scene.
    pID = dynamic_cast<engine::TextField*>(Find("txt_input_user_id"));
    pPw = dynamic_cast<engine::TextField*>(Find("txt_input_pw"));
    EXPECT_EQ(pID->GetString(), "saved-op");
    EXPECT_EQ(pID->GetPlaceHolder(), "");
    EXPECT_EQ(pPw->GetString(), "");
    EXPECT_FALSE(pPw->GetPlaceHolder().empty());
    EXPECT_FALSE(dynamic_cast<engine::CheckBox*>(Find("check_save_pw"))->IsSelected());

    // A saved password as well: filled, placeholder emptied, box selected.
    ASSERT_TRUE(store()->Save("password", "s3cret"));
    Launch();
    pPw = dynamic_cast<engine::TextField*>(Find("txt_input_pw"));
    EXPECT_EQ(pPw->GetString(), "s3cret");
    EXPECT_EQ(pPw->GetPlaceHolder(), "");
    EXPECT_TRUE(dynamic_cast<engine::CheckBox*>(Find("check_save_pw"))->IsSelected());
}

TEST_F(StartUpTest, BoundControlsAndListViewsStartAsTheScreenNeedsThem) {
    Launch();
    // Tabs do not react to a press, whereas the buttons checked next do.
    for (const char* pszTab : {"bt_tab_request", "bt_tab_complete"})
        EXPECT_FALSE(dynamic_cast<engine::Widget*>(Find(pszTab))->IsPressedActionEnabled())
            << pszTab;
    for (const char* pszButton :
         {"bt_service_stop", "bt_service_start", "bt_exit", "bt_transfer_num", "bt_promote_refresh",
          "panel_notice/bt_ok", "bt_play_sound"})
        EXPECT_TRUE(dynamic_cast<engine::Widget*>(Find(pszButton))->IsPressedActionEnabled())
            << pszButton;
    for (const char* pszList : {"list_request", "list_complete"}) {
        auto* pList = dynamic_cast<engine::ListView*>(Find(pszList));
        ASSERT_NE(pList, nullptr);
        // Rows come with the load after login, so both lists exist but are empty here.
        EXPECT_EQ(pList->GetItemCount(), 0u);
    }
}

TEST_F(StartUpTest, ALayoutThatLacksNodesStillComesUpAndNamesWhatIsMissing) {
    TempFolder assets;
    std::string strLayout = ReadFileText(TOLVEX_SOURCE_DIR "/assets/MainScene.json");
    for (const char* pszName : {"\"bt_play_sound\"", "\"check_save_pw\"", "\"panel_popup_exit\""}) {
        // The quotes are part of the search text, so a longer name that merely contains this one
        // is not hit. Only the first occurrence is replaced.
        const size_t nAt = strLayout.find(pszName);
        ASSERT_NE(nAt, std::string::npos);
        strLayout.replace(nAt, std::string(pszName).size(), "\"renamed_node\"");
    }
    // The temporary stream is closed at the end of this statement, so the whole layout is on disk
    // before Launch reads it.
    std::ofstream(assets.Path() / "MainScene.json") << strLayout;
    auto& paths = Engine().GetAssetPaths();
    const auto vtOld = paths.GetSearchPaths();
    // The altered layout goes first and hides the shipped one of the same name; everything else is
    // still found in the shipped folder.
    paths.SetSearchPaths({assets.Path(), TOLVEX_SOURCE_DIR "/assets"});

    Launch();
    // Restored as soon as the scene is built and before any ASSERT can leave the test, because the
    // engine is shared by the whole test program.
    paths.SetSearchPaths(vtOld);
    for (const char* pszLine : {"Tolvex: layout lacks \"panel_notice\"/\"bt_play_sound\"",
                                "Tolvex: layout lacks \"panel_login\"/\"check_save_pw\"",
                                "Tolvex: layout lacks \"root\"/\"panel_popup_exit\""})
        EXPECT_TRUE(m_log.Contains(pszLine)) << pszLine;
    // The rest works: version check, login panel, a login.
    ASSERT_TRUE(
        StepUntil([&] { return Shown(Find("bt_login")) && !Find("panel_no_touch")->IsVisible(); }));
    Type("txt_input_user_id", kUser);
    Type("txt_input_pw", kPassword);
    Tap("bt_login");
    ASSERT_TRUE(StepUntil([&] { return Shown(Find("panel_notice/bt_ok")); }));
}

}  // namespace
