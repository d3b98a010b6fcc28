// Touch dispatch and deferred actions: exclusive touch within a group, the no-touch
// overlay raised by every release, and the action that runs 0.15 s after it.
#include <algorithm>

#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/TextField.h"
#include "platform/log/PlatformLog.h"
#include "screen/ScreenControls.h"
#include "screen/ScreenNodes.h"
#include "screen/ScreenTexts.h"
#include "screen/Tolvex.h"
#include "work/Launchers.h"

using namespace screen_controls;
using namespace screen_nodes;

namespace {

constexpr float kDeferredActionDelay = 0.15f;
constexpr const char* kDeferredActionKey = "FinishButtonAction";

// Dim widgets are skipped whichever way the lock goes, so a button dimmed on purpose is not
// revived by a later unlock. The touched widget stays enabled even while the others are locked:
// with A, B and C bright, A pressed and bEnable false, B and C stop taking touches and A can still
// deliver its release. A null pTouched exempts no widget.
template <class TWidget>
void BlockList(std::vector<TWidget*>& vtWidgets, engine::Widget* pTouched, bool bEnable) {
    for (TWidget* pWidget : vtWidgets) {
        if (!pWidget->IsBright()) continue;
        pWidget->SetTouchEnabled(pWidget == pTouched ? true : bEnable);
    }
}

ELockGroup GroupOf(int nTag) {
    const CScreenControl* pControl = FindControl(nTag);
    return pControl ? pControl->m_eGroup : ELockGroup::kNone;
}

// A tag without a table entry still counts as deferred, although GroupOf gives it no group to
// lock.
ERelease ReleaseOf(int nTag) {
    const CScreenControl* pControl = FindControl(nTag);
    return pControl ? pControl->m_eRelease : ERelease::kDefer;
}

}  // namespace

// The shared engine pointer wins when it is set; the singleton is the fallback.
engine::UiEngine* Tolvex::Engine() {
    return g_pUiEngine ? g_pUiEngine : engine::UiEngine::GetInstance();
}

void Tolvex::BlockMultiTouchButton(ButtonList& vtButtons, engine::Widget* pTouched, bool bEnable) {
    BlockList(vtButtons, pTouched, bEnable);
}

void Tolvex::BlockMultiTouchButton(CheckBoxList& vtCheckBoxes, engine::Widget* pTouched,
                                   bool bEnable) {
    BlockList(vtCheckBoxes, pTouched, bEnable);
}

// Called with false on a press and with true when the press is canceled. A release does not come
// back here: the deferred action or the worker's continuation lifts the lock instead.
void Tolvex::LockGroup(int nTag, engine::Widget* pSender, bool bEnable) {
    switch (GroupOf(nTag)) {
        case ELockGroup::kService:
            // RefreshTime returns at once while this is false, so the countdown cannot reach a
            // refresh while a finger is on a service button.
            m_bRefreshEnable = bEnable;
            BlockMultiTouchButton(m_vtTolvexButton, pSender, bEnable);
            SetScrollTouch(m_vtRequestList, bEnable);
            // Only the row buttons of the list GetListIndex reports are walked. An index other
            // than 0 is taken as 1, which keeps the access inside the two-element array.
            BlockMultiTouchButton(m_vtListButton[GetListIndex(m_vtRequestList) == 0 ? 0 : 1],
                                  pSender, bEnable);
            break;
        case ELockGroup::kLogin:
            BlockMultiTouchButton(m_vtLoginButton, pSender, bEnable);
            BlockMultiTouchButton(m_vtLoginCheckBox, pSender, bEnable);
            break;
        case ELockGroup::kNotice:
            BlockMultiTouchButton(m_vtNoticeButton, pSender, bEnable);
            break;
        case ELockGroup::kAds:
            BlockMultiTouchButton(m_vtAdsButton, pSender, bEnable);
            break;
        case ELockGroup::kTransfer:
            BlockMultiTouchButton(m_vtTransferButton, pSender, bEnable);
            BlockMultiTouchButton(m_vtTransferListButton, pSender, bEnable);
            if (m_pTransferList) m_pTransferList->SetTouchEnabled(bEnable);
            break;
        case ELockGroup::kMessage:
            BlockMultiTouchButton(m_vtPopupMsgButton, pSender, bEnable);
            break;
        case ELockGroup::kExit:
            BlockMultiTouchButton(m_vtExitButton, pSender, bEnable);
            break;
        case ELockGroup::kNone:
            break;
    }
}

// A press locks the rest of the group, a cancel unlocks it, and a release raises the overlay and
// hands over to FinishButtonAction. Moves change nothing, so the lock set by the press holds while
// the finger slides.
void Tolvex::touchEvent(engine::Widget* pSender, engine::TouchEventType type) {
    if (!pSender) return;
    const int nTag = pSender->GetTag();
    switch (type) {
        case engine::TouchEventType::kBegan:
            LockGroup(nTag, pSender, false);
            return;
        case engine::TouchEventType::kCanceled:
            LockGroup(nTag, pSender, true);
            return;
        case engine::TouchEventType::kMoved:
            return;
        case engine::TouchEventType::kEnded:
            break;
    }

    // Raised before anything else, because the action itself runs only after the delay and a
    // worker may take longer still.
    NoTouch(true);
    // Read again by FinishButtonAction, and by OnServiceStateChanged to tell a stop from a start.
    m_pTouchedControl = pSender->GetRef();
    // The press left this one widget enabled, so it has to be switched off separately. If it stays
    // bright, the next EnableBrightButtons over its list brings it back.
    pSender->SetTouchEnabled(false);
    switch (ReleaseOf(nTag)) {
        case ERelease::kDefer:
            break;
        case ERelease::kDimThenDefer:
            // Dimming also keeps the control out of the bulk unlocks, which touch bright widgets
            // only; it stays off until some step sets it bright again.
            pSender->SetBright(false);
            break;
        case ERelease::kShowTabsList: {
            // The tab tags must run consecutively from kTagPendingTab in the order of the lists:
            // the pending tab gives index 0, the next tag index 1.
            int nIndex = nTag - kTagPendingTab;
            SetListView(m_vtRequestList, nIndex);
            ShowButtonChild(m_pPanelTolvex, kTagPendingTab, nTag,
                            static_cast<int>(m_vtRequestList.size()));
            break;
        }
        case ERelease::kChooseAtOnce: {
            std::string strNumber = pSender->GetName();
            // Must come before the two unlocks below. It dims the chosen row, so they pass over
            // it, and brightens the row chosen before, so they make that one tappable again.
            SetSelectedButton(strNumber);
            EnableBrightButtons(m_vtTransferButton);
            EnableBrightButtons(m_vtTransferListButton);
            if (m_pTransferList) m_pTransferList->SetTouchEnabled(true);
            NoTouch(false);
            // No deferred action follows a row choice, which is why the overlay and the group lock
            // are undone right here.
            return;
        }
    }
    ScheduleOnce(
        kDeferredActionKey, [this](float dt) { FinishButtonAction(dt); }, kDeferredActionDelay);
}

// Does nothing when the overlay is already in the wanted state, so unlock paths that overlap may
// each call it.
void Tolvex::NoTouch(bool bShow) {
    if (!m_pPanelNoTouch || m_pPanelNoTouch->IsVisible() == bShow) return;
    if (bShow)
        Unpark(m_pPanelNoTouch);
    else
        Park(m_pPanelNoTouch);
}

// Child tag 0 of each tab is its selection mark. With two tabs tagged t and t+1 and t+1 selected,
// the mark under t is hidden and the one under t+1 shown.
void Tolvex::ShowButtonChild(engine::Node* pParent, int nFirstTag, int nSelectedTag, int nCount) {
    for (int i = 0; i < nCount; ++i) {
        const int nTag = nFirstTag + i;
        Show(ByTag(ByTag(pParent, nTag), 0), nTag == nSelectedTag);
    }
}

// Runs with the overlay still up. Branches that finish on the spot lower it themselves, as the
// tabs do; those that start a worker leave it to the continuation, as the promotion count does
// with OnPromoteCountDone.
void Tolvex::FinishButtonAction(float /*dt*/) {
    auto* pTouched = m_pTouchedControl.As<engine::Widget>();
    if (!pTouched) {
        // The control went away with a rebuilt list before its action ran.
        UnlockMainScreen();
        return;
    }
    const int nTag = pTouched->GetTag();
    switch (nTag) {
        case kTagLogin: {
            const std::string strUserID = GetText(ByName(m_pPanelLogin, "txt_input_user_id"));
            // Copied once, straight from the field, with no temporary: the login
            // continuation wipes it, and the worker wipes the copy it takes.
            const auto* pPassword = ByName<engine::TextField>(m_pPanelLogin, "txt_input_pw");
            m_strPassword.assign(pPassword ? pPassword->GetString() : std::string());
            {
                // Stored before StartWorker, so the user ID is in place when the login worker is
                // launched.
                std::lock_guard lock(g_mutexApp);
                g_strUserID = strUserID;
            }
            StartWorker(g_pCallFunc, &Tolvex::OnLoginDone,
                        [this] { GetUserInfoThread(m_strPassword); });
            break;
        }
        case kTagSavePassword:
            NoTouch(false);
            BlockMultiTouchButton(m_vtLoginButton, nullptr, true);
            BlockMultiTouchButton(m_vtLoginCheckBox, nullptr, true);
            break;
        case kTagNoticeOk:
            // The id is invalid when no sound was started, when it failed to start, or once the
            // finish callback has reset it; then there is nothing to stop.
            if (m_nAdSoundID != engine::AudioEngine::kInvalidAudioId) {
                Engine()->GetAudioEngine().Stop(m_nAdSoundID);
                Engine()->GetAudioEngine().UncacheAll();
            }
            SetNotice(EPopupMode::kClose);
            break;
        case kTagNoticeSound:
            PlayNoticeSound();
            break;
        case kTagAdsOk:
            SetAds(EPopupMode::kClose);
            break;
        case kTagServiceStop:
        case kTagServiceStart: {
            // The distance from the stop tag is the state sent: stop gives "0", the same value
            // SetTolvexTextData reads as stopped.
            const std::string strState = std::to_string(nTag - kTagServiceStop);
            StartWorker(g_pCallFunc, &Tolvex::OnServiceStateChanged,
                        [strState] { SetChangeProgState(strState); });
            break;
        }
        // The list and the tab marks were already switched on release; only the unlocking waited
        // for the delay.
        case kTagPendingTab:
        case kTagCompletedTab:
            NoTouch(false);
            EnableBrightRowButtons();
            EnableBrightButtons(m_vtTolvexButton);
            m_bRefreshEnable = true;
            break;
        case kTagExit:
            SetExit(EPopupMode::kOpen);
            break;
        case kTagTransferNum:
            SetTransferNum(EPopupMode::kOpen);
            break;
        case kTagPromoteCount:
            StartWorker(g_pCallFunc, &Tolvex::OnPromoteCountDone, GetPromoteData);
            break;
        case kTagCall: {
            // The row's name is the request key, which OnRequestHandled looks up in the pending
            // map. It is copied into both lambdas because a refresh may rebuild the row while the
            // worker runs.
            const std::string strKey =
                pTouched->GetParent() ? pTouched->GetParent()->GetName() : "";
            StartWorker(
                g_pCallFunc, [strKey](Tolvex& screen) { screen.OnRequestHandled(strKey); },
                [strKey] { SetChangeReqConf(strKey); });
            break;
        }
        case kTagTransferApply: {
            const std::string strInForce = GetText(ByName(m_pPanelTolvex, "txt_transfer_num"));
            const std::string strChosen =
                GetText(ByName(ByTag(Box(m_pPanelPopupTransferNum), 0), "txt_transfer_num"));
            // The popup opens showing the number in force, so applying without choosing another
            // one ends here, with no worker started.
            if (strInForce == strChosen) {
                SetTransferNum(EPopupMode::kClose);
                break;
            }
            // OnTransferNumChanged closes the spinner before it looks at the result, so it goes
            // away on failure too.
            SetActionCircleProgress(EPopupMode::kOpen);
            StartWorker(g_pCallFunc, &Tolvex::OnTransferNumChanged,
                        [strChosen] { SetTransferNumThread(strChosen); });
            break;
        }
        case kTagTransferClose:
            SetTransferNum(EPopupMode::kClose);
            break;
        case kTagMessageOk:
        case kTagExitConfirm:
            EndApplication();
            break;
        case kTagExitCancel:
            SetExit(EPopupMode::kClose);
            break;
        default:
            break;
    }
}

void Tolvex::PlayNoticeSound() {
    NoTouch(false);
    // Only bt_ok gets its touch back, so the notice can be closed during playback; bt_play_sound
    // waits for the finish callback.
    auto itOk = std::find_if(m_vtNoticeButton.begin(), m_vtNoticeButton.end(),
                             [](engine::Button* pButton) { return pButton->GetName() == "bt_ok"; });
    if (itOk != m_vtNoticeButton.end()) (*itOk)->SetTouchEnabled(true);

    std::string strPrefix;
    {
        std::lock_guard lock(g_mutexApp);
        strPrefix = g_strPopupPrefix;
    }
    // Only the exact prefix "ad_in" selects the first sound; any other value, an empty one
    // included, selects the second.
    const char* pszFile =
        strPrefix == "ad_in" ? screen_texts::kNoticeSoundIn : screen_texts::kNoticeSoundOther;
    engine::AudioEngine& audio = Engine()->GetAudioEngine();
    m_nAdSoundID = audio.Play2d(pszFile, false, 1.0f);
    PlatformLog("%d", m_nAdSoundID);
    if (m_nAdSoundID == engine::AudioEngine::kInvalidAudioId) return;

    // The callback may fire after the screen is gone, so it holds a weak reference and gives up
    // when that no longer resolves.
    const engine::NodeRef self = GetRef();
    audio.SetFinishCallback(m_nAdSoundID, [self](int, const std::string&) {
        auto* pScreen = self.As<Tolvex>();
        if (!pScreen) return;
        pScreen->m_nAdSoundID = engine::AudioEngine::kInvalidAudioId;
        if (auto* pPlay = ByName<engine::Button>(pScreen->m_pPanelNotice, "bt_play_sound")) {
            pPlay->SetBright(true);
            pPlay->SetTouchEnabled(true);
        }
    });
}

void Tolvex::EndApplication() {
    {
        // The inner block releases the lock before the engine is asked to end.
        std::lock_guard lock(g_mutexApp);
        g_mapReqConfNo.clear();
        g_mapReqConfComplete.clear();
    }
    if (auto* pEngine = Engine()) pEngine->RequestEnd();
}

// Undoes both the overlay and the service group's lock, for actions that end without opening a
// popup. Dim buttons stay off, such as the service button for the state already in force.
void Tolvex::UnlockMainScreen() {
    NoTouch(false);
    m_bRefreshEnable = true;
    EnableBrightButtons(m_vtTolvexButton);
    SetScrollTouch(m_vtRequestList, true);
    EnableBrightRowButtons();
}

void Tolvex::EnableBrightButtons(ButtonList& vtButtons) {
    BlockMultiTouchButton(vtButtons, nullptr, true);
}

void Tolvex::EnableBrightRowButtons() {
    EnableBrightButtons(m_vtListButton[GetListIndex(m_vtRequestList) == 0 ? 0 : 1]);
}
