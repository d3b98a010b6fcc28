#pragma once
// Tolvex: the one screen of the application, the only layer of the only scene. Every
// panel the operator sees (login, notice, advertisement, service screen, transfer
// popup, message and exit popups, spinner, no-touch overlay) comes from one layout file
// and is moved, faded or removed here; nothing ever replaces the scene.
//
// Each concern lives in its own source file: scene setup and binding (SceneSetup.cpp),
// touch dispatch and deferred actions (TouchDispatch.cpp), panels and popups
// (Popups.cpp), the service status view (StatusView.cpp), the request lists
// (RequestLists.cpp), the transfer-number popup (TransferPopup.cpp) and the action
// continuations (LoginContinuation.cpp, ServiceContinuations.cpp).
//
// UI thread only. Node pointers are non-owning: the scene graph owns every node, and
// the lists only remember them. Workers reach the screen solely through continuations,
// which hold a weak reference and do nothing once the screen is gone.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/scene/Layer.h"
#include "platform/engine/scene/NodeRef.h"
#include "platform/engine/scene/TouchEventType.h"
#include "platform/engine/sound/AudioEngine.h"
#include "work/SharedState.h"

namespace engine {
class Button;
class CheckBox;
class Action;
class ListView;
class Node;
class Scene;
class UiEngine;
class Widget;
}  // namespace engine

// What a panel, popup or the spinner does: opens (slides or fades in, shows) or closes.
enum class EPopupMode { kOpen, kClose };

class Tolvex : public engine::Layer {
public:
    using TouchListener = std::function<void(engine::Widget*, engine::TouchEventType)>;
    using ButtonList = std::vector<engine::Button*>;
    using CheckBoxList = std::vector<engine::CheckBox*>;
    using ListViewList = std::vector<engine::ListView*>;

    Tolvex() = default;
    ~Tolvex() override;

    // A new scene holding one Tolvex layer (none when its creation hook fails).
    static std::unique_ptr<engine::Scene> createScene();

    // Creation hook: builds the screen from the layout and binds every control.
    bool Init() override;
    // On-screen hook: starts the version check.
    void OnEnterTransitionDidFinish() override;

    // Binding helpers: the child (by name or tag) or the given button gets the listener,
    // the press zoom and a place in the list.
    void SetInitButtons(const TouchListener& listener, engine::Node* pParent,
                        const std::string& strName, ButtonList& vtButtons, bool bZoom);
    void SetInitButtons(const TouchListener& listener, engine::Node* pParent, int nTag,
                        ButtonList& vtButtons, bool bZoom);
    void SetInitButton(const TouchListener& listener, engine::Button* pButton,
                       ButtonList& vtButtons, bool bZoom);

    // Touch dispatch and deferred actions.
    void touchEvent(engine::Widget* pSender, engine::TouchEventType type);
    void BlockMultiTouchButton(ButtonList& vtButtons, engine::Widget* pTouched, bool bEnable);
    void BlockMultiTouchButton(CheckBoxList& vtCheckBoxes, engine::Widget* pTouched, bool bEnable);
    void NoTouch(bool bShow);
    void ShowButtonChild(engine::Node* pParent, int nFirstTag, int nSelectedTag, int nCount);
    void FinishButtonAction(float dt);
    void UnlockMainScreen();

    // Panels and popups.
    void PopupTemplate(EPopupMode eMode, engine::Node* pNode,
                       std::unique_ptr<engine::Action> pDone);
    void PopupFadeTemplate(EPopupMode eMode, engine::Node* pNode,
                           std::unique_ptr<engine::Action> pDone);
    void ShowPopup(EPopupMode eMode, const std::string& strMessage);
    void SetLogin(EPopupMode eMode);
    void SetNotice(EPopupMode eMode);
    void SetAds(EPopupMode eMode);
    void SetExit(EPopupMode eMode);
    void SetActionCircleProgress(EPopupMode eMode);

    // Service status view.
    void SetTolvex(EPopupMode eMode);
    void SetTolvexTextData();
    void RefreshTime(float dt);
    void RefreshTimeAndAddData();

    // Request list views.
    void SetListDataConfNo();
    void SetListAllData();
    void SetListView(ListViewList& vtLists, int nIndex);
    void SetScrollTouch(ListViewList& vtLists, bool bEnable);
    int GetListIndex(ListViewList& vtLists);
    float GetScrollInnerSize(engine::ListView* pView);
    void UpdateScrollEnable(engine::ListView* pView);

    // Transfer-number popup.
    void SetTransferNum(EPopupMode eMode);
    void SetSelectedButton(const std::string& strNumber);

    // The screen's part of the foreground hook: the countdown paused and a refresh at once,
    // unless the application is ending behind the final message, or the service screen's
    // data is on its way (then a refresh follows once it has landed).
    void ReturnToForeground();
    bool IsRefreshRunning() const { return m_bRefreshRunning; }

private:
    // Continuations, run on the UI thread after their workers.
    void OnVersionChecked();
    void OnLoginDone();
    void OnServiceLoaded();
    void OnRefreshDone();
    void OnServiceStateChanged();
    void OnPromoteCountDone();
    void OnRequestHandled(const std::string& strKey);
    // The dialer kept the application in front: no call was placed.
    void OnCallNotPlaced();
    void OnTransferListDone();
    void OnTransferNumChanged();

    // Stores the continuation (bound weakly to this screen) in the slot under the lock,
    // then calls the launcher.
    void StartWorker(Continuation& slot, std::function<void(Tolvex&)> fnContinuation,
                     const std::function<void()>& fnLaunch);
    // The final message popup of a failed service-screen operation.
    void ShowNetworkFailure();
    // The message popup is up: its only button ends the application.
    bool IsEnding() const;
    // The service screen before its first state reply: no figure shown as known.
    void ShowServiceUnknown();
    // Starts the refresh state worker with the refresh continuation.
    void LaunchRefresh();
    // g_nResultType, read under the lock.
    static int LastResult();
    // Walks the exclusive-touch group of a tag (none for tags outside the table).
    void LockGroup(int nTag, engine::Widget* pSender, bool bEnable);
    void PlayNoticeSound();
    // The end of the start-up chain: the advertisement goes for good, the service screen opens.
    void RemoveAdsAndShowService();
    void EndApplication();
    void EnableBrightButtons(ButtonList& vtButtons);
    void EnableBrightRowButtons();
    static engine::UiEngine* Engine();
    // Request list nList (0 pending, 1 completed), as the layout holds it.
    engine::ListView* RequestList(int nList);
    // A row for one request, cloned from the template and appended to request list nList:
    // pending rows keep their call button, completed rows show "-" and have none.
    void AppendRequestRow(int nList, const std::string& strKey, const CALL_DATA& data);
    // Request list nList rebuilt from scratch from the map, at its top.
    void FillRequestList(int nList, const ReqConfMap& map);

    // The schedule of the request-handled continuation that waits for the dialer.
    static constexpr const char* sm_szDialerWaitKey = "DialerWait";

    engine::Node* m_pRootNode = nullptr;
    engine::Node* m_pPanelLogin = nullptr;
    engine::Node* m_pPanelAds = nullptr;
    engine::Node* m_pPanelNotice = nullptr;
    engine::Node* m_pPanelTolvex = nullptr;
    engine::Node* m_pPanelPopupTransferNum = nullptr;
    engine::Node* m_pPanelPopupMsg = nullptr;
    engine::Node* m_pPanelPopupExit = nullptr;
    engine::Node* m_pPanelCircleProgress = nullptr;
    engine::Node* m_pPanelNoTouch = nullptr;
    ButtonList m_vtLoginButton;
    CheckBoxList m_vtLoginCheckBox;
    ButtonList m_vtNoticeButton;
    ButtonList m_vtAdsButton;
    ButtonList m_vtTolvexButton;
    std::array<ButtonList, 2> m_vtListButton;
    ListViewList m_vtRequestList;
    engine::ListView* m_pTransferList = nullptr;
    ButtonList m_vtTransferButton;
    ButtonList m_vtTransferListButton;
    ButtonList m_vtPopupMsgButton;
    ButtonList m_vtExitButton;
    // Weak: a refresh may rebuild the row whose button was released.
    engine::NodeRef m_pTouchedControl;
    std::string m_strPassword;
    bool m_bRefreshEnable = false;
    bool m_bRefreshRunning = false;
    // From the opening of the service screen until its load continuation.
    bool m_bServiceLoading = false;
    // The application came back while the load or a refresh was on its way, which may carry
    // figures from before the return: a refresh follows once it has landed.
    bool m_bRefreshDue = false;
    int m_nAdSoundID = engine::AudioEngine::kInvalidAudioId;
    float m_fRefreshRemain = 10.0f;
};
