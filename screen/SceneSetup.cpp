// Scene setup and layout binding: the scene, the creation hook that builds the screen
// from the layout and binds every control, the on-screen hook and the version check.
#include <mutex>
#include <system_error>

#include "platform/engine/layout/LayoutLoader.h"
#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/TextField.h"
#include "platform/log/PlatformLog.h"
#include "screen/SavedLogin.h"
#include "screen/ScreenControls.h"
#include "screen/ScreenNodes.h"
#include "screen/ScreenTexts.h"
#include "screen/Tolvex.h"
#include "work/Launchers.h"

using namespace screen_controls;
using namespace screen_nodes;

// The scene owns the layer. If the layer cannot be created, the scene is still returned, but
// empty.
std::unique_ptr<engine::Scene> Tolvex::createScene() {
    auto scene = std::make_unique<engine::Scene>();
    if (auto layer = engine::Node::Create<Tolvex>()) scene->AddChild(std::move(layer));
    return scene;
}

Tolvex::~Tolvex() {
    // A replaced application leaves no pointer to a screen that is gone.
    std::lock_guard lock(g_mutexApp);
    // Only the registered screen clears the pointer, so the end of another one leaves the
    // registration alone.
    if (g_pTolvex == this) g_pTolvex = nullptr;
}

// Builds the screen in a fixed order: the layout first, then the panel pointers found in it, then
// the controls looked up inside those panels. Fails only when the base layer does; a missing
// layout or node leaves gaps that the later steps skip.
bool Tolvex::Init() {
    if (!Layer::Init()) return false;
    {
        std::lock_guard lock(g_mutexApp);
        // The first screen keeps the registration. One built while another is still registered
        // does not take it over.
        if (!g_pTolvex) g_pTolvex = this;
    }
    m_bRefreshEnable = false;
    m_bRefreshRunning = false;
    m_nAdSoundID = engine::AudioEngine::kInvalidAudioId;
    m_fRefreshRemain = 10.0f;

    auto layout = engine::LayoutLoader::Load(screen_texts::kLayoutFile);
    if (!layout.root) {
        PlatformLog("Tolvex: %s", layout.error.c_str());
        // An empty root takes the layout's place, so the lookups below still have a parent and
        // simply find nothing.
        layout.root = std::make_unique<engine::Node>();
    }
    // The node tree owns the layout from here on. m_pRootNode and the panel pointers below only
    // refer into it.
    m_pRootNode = AddChild(std::move(layout.root));

    m_pPanelLogin = ByName(m_pRootNode, "panel_login");
    m_pPanelNoTouch = ByName(m_pRootNode, "panel_no_touch");
    m_pPanelPopupMsg = ByName(m_pRootNode, "panel_popup_msg");
    m_pPanelNotice = ByName(m_pRootNode, "panel_notice");
    m_pPanelAds = ByName(m_pRootNode, "panel_ads");
    m_pPanelTolvex = ByName(m_pRootNode, "panel_tolvex");
    m_pPanelPopupTransferNum = ByName(m_pRootNode, "panel_popup_transfer_num");
    m_pPanelCircleProgress = ByName(m_pRootNode, "panel_circle_progress");
    m_pPanelPopupExit = ByName(m_pRootNode, "panel_popup_exit");

    // One listener serves all the controls bound here; the sender passed to touchEvent tells them
    // apart.
    const TouchListener listener = [this](engine::Widget* pSender, engine::TouchEventType type) {
        touchEvent(pSender, type);
    };

    SetInitButtons(listener, m_pPanelLogin, "bt_login", m_vtLoginButton, true);
    auto* pCheckSave = ByName<engine::CheckBox>(m_pPanelLogin, "check_save_pw");
    if (pCheckSave) {
        pCheckSave->AddTouchEventListener(listener);
        pCheckSave->SetTouchEnabled(true);
        m_vtLoginCheckBox.push_back(pCheckSave);
    }

    const std::string strSavedID = saved_login::LoadUserID();
    // With nothing saved, the field keeps the placeholder from the layout.
    if (!strSavedID.empty()) {
        if (auto* pField = ByName<engine::TextField>(m_pPanelLogin, "txt_input_user_id")) {
            pField->SetString(strSavedID);
            pField->SetPlaceHolder("");
        }
    }
    const std::string strSavedPassword = saved_login::LoadPassword();
    if (!strSavedPassword.empty()) {
        if (auto* pField = ByName<engine::TextField>(m_pPanelLogin, "txt_input_pw")) {
            pField->SetString(strSavedPassword);
            pField->SetPlaceHolder("");
        }
    }
    // Ticked exactly when a password was loaded, even if the layout has no password field to put
    // it in.
    if (pCheckSave) pCheckSave->SetSelected(!strSavedPassword.empty());

    SetInitButtons(listener, m_pPanelNotice, "bt_ok", m_vtNoticeButton, true);
    SetInitButtons(listener, m_pPanelNotice, "bt_play_sound", m_vtNoticeButton, true);
    SetInitButtons(listener, m_pPanelAds, "bt_ok", m_vtAdsButton, true);

    // The tabs take no press zoom.
    for (int nTag = kTagServiceStop; nTag <= kTagPromoteCount; ++nTag)
        SetInitButtons(listener, m_pPanelTolvex, nTag, m_vtTolvexButton,
                       nTag != kTagPendingTab && nTag != kTagCompletedTab);

    engine::Node* pLists = ByTag(m_pPanelTolvex, 0);
    engine::Node* pTransferBox = Box(m_pPanelPopupTransferNum);
    engine::Node* pExitBox = Box(m_pPanelPopupExit);
    // One loop binds three pairs: request lists 0 and 1, transfer buttons 500 and 501, exit
    // buttons 700 and 701. This relies on the tags of each pair being consecutive.
    for (int i = 0; i < 2; ++i) {
        if (auto* pList = ByTag<engine::ListView>(pLists, i)) {
            pList->SetInnerContainerSize({1, 1});
            // Only lists that were found are added, because SetListView and GetListIndex use the
            // entries without a null check.
            m_vtRequestList.push_back(pList);
        }
        SetInitButtons(listener, pTransferBox, kTagTransferApply + i, m_vtTransferButton, true);
        SetInitButtons(listener, pExitBox, kTagExitConfirm + i, m_vtExitButton, true);
    }
    SetInitButtons(listener, Box(m_pPanelPopupMsg), "bt_ok", m_vtPopupMsgButton, true);
    // The transfer list is two levels below its box: child 0 of the box's child 0.
    m_pTransferList = ByTag<engine::ListView>(ByTag(pTransferBox, 0), 0);

    // One watcher for the whole process, however often the screen is built again.
    static std::once_flag s_watcherStarted;
    std::call_once(s_watcherStarted, CheckBackgroundDBData);
    return true;
}

// Starts the version check once the screen is fully on display. The answer comes back through
// OnVersionChecked, which opens the first panel of the start-up chain.
void Tolvex::OnEnterTransitionDidFinish() {
    Layer::OnEnterTransitionDidFinish();
    StartWorker(g_pCallFunc, &Tolvex::OnVersionChecked, GetAppVersionThread);
}

// Result 1 opens the login. Any other result, including the 0 that StartWorker sets when no worker
// starts, shows the update message and leaves the login closed.
void Tolvex::OnVersionChecked() {
    if (LastResult() == 1) {
        SetLogin(EPopupMode::kOpen);
        return;
    }
    ShowPopup(EPopupMode::kOpen, screen_texts::kUpdateMessage);
}

// Binds a button found by its name; the overload below finds it by tag. Both look among the direct
// children of pParent only.
void Tolvex::SetInitButtons(const TouchListener& listener, engine::Node* pParent,
                            const std::string& strName, ButtonList& vtButtons, bool bZoom) {
    SetInitButton(listener, ByName<engine::Button>(pParent, strName), vtButtons, bZoom);
}

void Tolvex::SetInitButtons(const TouchListener& listener, engine::Node* pParent, int nTag,
                            ButtonList& vtButtons, bool bZoom) {
    SetInitButton(listener, ByTag<engine::Button>(pParent, nTag), vtButtons, bZoom);
}

// Shared end of both overloads. A missing button is skipped, so the button lists filled here hold
// no null entries.
void Tolvex::SetInitButton(const TouchListener& listener, engine::Button* pButton,
                           ButtonList& vtButtons, bool bZoom) {
    if (!pButton) return;
    pButton->AddTouchEventListener(listener);
    pButton->SetPressedActionEnabled(bZoom);
    vtButtons.push_back(pButton);
}

// Takes g_mutexApp itself, so call it without holding that lock.
int Tolvex::LastResult() {
    std::lock_guard lock(g_mutexApp);
    return g_nResultType;
}

// Puts the continuation into slot and launches the worker. fnLaunch runs on the calling thread and
// is expected to start the thread and return. If the start fails, the continuation is posted from
// here with result 0.
void Tolvex::StartWorker(Continuation& slot, std::function<void(Tolvex&)> fnContinuation,
                         const std::function<void()>& fnLaunch) {
    // The continuation may run after the screen is gone. It therefore holds a reference that is
    // checked on use instead of a raw this; for a vanished screen it does nothing.
    const engine::NodeRef self = GetRef();
    Continuation fnContinue = [self, fnContinuation = std::move(fnContinuation)] {
        if (auto* pScreen = self.As<Tolvex>()) fnContinuation(*pScreen);
    };
    {
        // The slot is filled before the launch, since a fast worker could finish before a later
        // assignment. The lock ends with this block, so it is not held while fnLaunch runs.
        std::lock_guard lock(g_mutexApp);
        // Copied, not moved: the failure path below still needs fnContinue.
        slot = fnContinue;
    }
    // std::thread throws std::system_error when it cannot start a thread. Other exceptions pass
    // through to the caller.
    try {
        fnLaunch();
    } catch (const std::system_error& error) {
        // No worker, no continuation: report the failure the way a worker would, so the
        // screen does not wait under its overlay for ever.
        PlatformLog("Tolvex: a worker could not be started (%s)", error.what());
        {
            std::lock_guard lock(g_mutexApp);
            g_nResultType = 0;
        }
        // Posted instead of called directly, so the continuation does not run inside the caller
        // that is still starting the worker.
        if (g_pUiEngine) g_pUiEngine->Post(fnContinue);
    }
}
