// The login continuation: what a successful login saves, what each refusal says, and the
// form given back after a failure.
#include <filesystem>

#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/resources/KeyValueStore.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/store/CredentialStore.h"
#include "screen/Tolvex.h"
#include "tests/screen/ScreenTestSupport.h"
#include "tests/support/FileText.h"

namespace {

class LoginTest : public ScreenTest {
protected:
    std::optional<std::string> SavedPassword() {
        return store::OpenDeviceCredentialStore(Engine().GetAssetPaths().GetWritablePath())
            ->Load("password");
    }
    // Every file of the data folder, as bytes.
    std::string DataFiles() {
        std::string strAll;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(
                 Engine().GetAssetPaths().GetWritablePath())) {
            if (!entry.is_regular_file()) continue;
            strAll += ReadFileText(entry.path());
        }
        return strAll;
    }
};

TEST_F(LoginTest, SuccessSavesTheIdAndTheChosenPasswordAndOpensTheNotice) {
    ReachLogin();
    LogIn(/*bSavePassword=*/true);
    ASSERT_EQ(Requests("0201").size(), 1u);
    EXPECT_EQ(Requests("0201")[0], std::string("0201&0000&") + kUser + "&" + kPassword + "&");
    EXPECT_EQ(g_pUserKey->GetStringForKey("user_id"), kUser);
    EXPECT_EQ(SavedPassword(), kPassword);
    // Only sealed: never in the plain store, any other file or the log.
    EXPECT_EQ(DataFiles().find(kPassword), std::string::npos);
    for (const std::string& strLine : m_log.Lines())
        EXPECT_EQ(strLine.find(kPassword), std::string::npos) << strLine;
    // The login panel is gone for good; the notice is up and usable.
    EXPECT_EQ(Engine().GetRunningScene()->FindNodeByName("panel_login"), nullptr);
    EXPECT_TRUE(dynamic_cast<engine::Widget*>(Find("panel_notice/bt_ok"))->IsTouchEnabled());
    EXPECT_TRUE(Toasts().empty());
}

TEST_F(LoginTest, SuccessWithoutTheBoxDeletesAnEarlierPasswordAndStillSavesTheId) {
    ASSERT_TRUE(store::OpenDeviceCredentialStore(Engine().GetAssetPaths().GetWritablePath())
                    ->Save("password", "old-one"));
    ReachLogin();
    ASSERT_TRUE(dynamic_cast<engine::CheckBox*>(Find("check_save_pw"))->IsSelected());
    LogIn(/*bSavePassword=*/false);
    EXPECT_EQ(g_pUserKey->GetStringForKey("user_id"), kUser);
    EXPECT_EQ(SavedPassword(), std::nullopt);
}

TEST_F(LoginTest, ARefusedLoginSaysWhyAndGivesTheFormBack) {
    const struct {
        const char* pszUser;
        const char* pszPassword;
        bool bServerDown;
        const char* pszToast;
    } cases[] = {
        {kUser, "wrong", false, "비밀번호가 틀렸습니다."},
        {"nobody", kPassword, false, "등록되지 않은 사용자입니다."},
        {"", "", false, "등록되지 않은 사용자입니다."},
        // Unreachable: a text that says so, rather than an empty toast.
        {kUser, kPassword, true, "네트워크 오류"},
        // Refused before sending: what to change, at once and without a retry.
        {"us&er", kPassword, false, "아이디와 비밀번호에는 &와 ^를 쓸 수 없습니다."},
        {kUser, "pass^word", false, "아이디와 비밀번호에는 &와 ^를 쓸 수 없습니다."},
    };
    ReachLogin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszToast);
        if (c.bServerDown) Server().AddFault("0201", FaultPlan::CloseWithoutReply().Times(3));
        const size_t nToasts = Toasts().size();
        Type("txt_input_user_id", c.pszUser);
        Type("txt_input_pw", c.pszPassword);
        Tap("bt_login");
        ASSERT_TRUE(StepUntil([&] { return Toasts().size() > nToasts; }));
        EXPECT_EQ(Toasts().back(), c.pszToast);
        EXPECT_FALSE(Find("panel_no_touch")->IsVisible());
        EXPECT_TRUE(dynamic_cast<engine::Widget*>(Find("bt_login"))->IsTouchEnabled());
        EXPECT_TRUE(dynamic_cast<engine::Widget*>(Find("check_save_pw"))->IsTouchEnabled());
        EXPECT_EQ(TextOf("txt_input_user_id"), c.pszUser);
        EXPECT_EQ(TextOf("txt_input_pw"), c.pszPassword);
        EXPECT_EQ(g_pUserKey->GetStringForKey("user_id"), "");
    }
    // And the form still logs in.
    LogIn();
}

}  // namespace
