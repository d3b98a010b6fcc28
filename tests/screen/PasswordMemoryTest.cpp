// After a login's continuation has run, no copy of the typed password is left by the
// screen: not in its member, not in the deferred action's storage, not in the login
// field once it is removed. Blocks freed on the UI thread (this test's thread) are
// searched as they go; the worker wipes its own copy on its thread.
#include <cstring>
#include <string>

#include "tests/screen/ScreenTestSupport.h"
#include "tests/support/FreedMemoryWatch.h"

namespace {

class PasswordMemoryTest : public ScreenTest {
protected:
    // The bytes of the screen object itself, where a short string keeps its text.
    bool ScreenObjectHolds(const std::string& strText) const {
        return ::memmem(static_cast<const void*>(Screen()), sizeof(Tolvex), strText.data(),
                        strText.size()) != nullptr;
    }
    void Attempt(const std::string& strPassword, const std::function<bool()>& fnDone) {
        Type("txt_input_user_id", kUser);
        Type("txt_input_pw", strPassword);
        const FreedMemoryWatch watch(strPassword);
        Tap("bt_login");
        ASSERT_TRUE(StepUntil(fnDone));
        EXPECT_EQ(watch.Hits(), 0) << "freed blocks that held the password";
        EXPECT_FALSE(ScreenObjectHolds(strPassword));
    }
};

TEST_F(PasswordMemoryTest, NoCopyOfThePasswordOutlivesTheLoginContinuation) {
    ReachLogin();
    auto* pCheck = dynamic_cast<engine::CheckBox*>(Find("check_save_pw"));
    ASSERT_NE(pCheck, nullptr);
    if (pCheck->IsSelected()) {
        Tap("check_save_pw");
        Advance(0.2f);
    }
    // Refused: the form comes back. A long password lives in heap buffers, a short one
    // inside the string objects that hold it.
    for (const std::string& strWrong :
         {std::string("wrong-pw"), std::string("a-much-longer-wrong-password-0123456789")}) {
        SCOPED_TRACE(strWrong);
        const size_t nToasts = Toasts().size();
        Attempt(strWrong,
                [&] { return Toasts().size() > nToasts && !Find("panel_no_touch")->IsVisible(); });
    }
    // Accepted: the login panel, and with it the password field, goes for good.
    Attempt(kPassword, [&] {
        return Engine().GetRunningScene()->FindNodeByName("panel_login") == nullptr &&
               Shown(Find("panel_notice/bt_ok"));
    });
}

}  // namespace
