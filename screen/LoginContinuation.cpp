// The login continuation: a successful login saves the user id (and the password when
// asked to) and closes the login panel; a refused one says why and gives the form back.
#include "platform/engine/scene/CheckBox.h"
#include "screen/SavedLogin.h"
#include "screen/ScreenNodes.h"
#include "screen/ScreenTexts.h"
#include "screen/Tolvex.h"
#include "util/SecureZero.h"
#include "work/NotiSink.h"

using namespace screen_nodes;

void Tolvex::OnLoginDone() {
    // Whatever the outcome, the typed password has served once this has run; another try
    // reads the field again.
    struct CWipeOnReturn {
        std::string& str;
        ~CWipeOnReturn() { SecureZero(str); }
    } const wipe{m_strPassword};
    const int nResult = LastResult();
    if (nResult == 1) {
        auto* pCheckSave = ByName<engine::CheckBox>(m_pPanelLogin, "check_save_pw");
        std::string strUserID;
        {
            std::lock_guard lock(g_mutexApp);
            strUserID = g_strUserID;
        }
        saved_login::SaveUserID(strUserID);
        if (pCheckSave && pCheckSave->IsSelected())
            saved_login::SavePassword(m_strPassword);
        else
            saved_login::DeletePassword();
        SetLogin(EPopupMode::kClose);
        return;
    }
    // A login that never reached the server says so, rather than an empty toast, and one
    // refused before sending says what the operator must change.
    const char* pszToast = nResult == 11                     ? screen_texts::kWrongPassword
                           : nResult == 10                   ? screen_texts::kUnknownUser
                           : nResult == kResultFieldRefused  ? screen_texts::kFieldRefused
                           : nResult == kResultLengthRefused ? screen_texts::kLengthRefused
                                                             : screen_texts::kRefreshFailed;
    SendScreenToast(pszToast);
    NoTouch(false);
    BlockMultiTouchButton(m_vtLoginButton, nullptr, true);
    BlockMultiTouchButton(m_vtLoginCheckBox, nullptr, true);
}
