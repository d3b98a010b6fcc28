// The continuations of the service screen's server actions: service state, promotion
// count, request handled and transfer number. Any failure ends in the final message
// popup, the screen locked behind it.
#include <optional>

#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/ImageView.h"
#include "platform/engine/scene/ListView.h"
#include "screen/ScreenControls.h"
#include "screen/ScreenNodes.h"
#include "screen/ScreenTexts.h"
#include "screen/Tolvex.h"
#include "util/MyFormat.h"
#include "work/NotiSink.h"

using namespace screen_nodes;

namespace {

// A dialer that places the call sends the application to the background well within this;
// after it the call is taken as never placed.
constexpr float kDialerWaitSeconds = 5.0f;

}  // namespace

void Tolvex::ShowNetworkFailure() {
    ShowPopup(EPopupMode::kOpen, screen_texts::kNetworkFailure);
}

void Tolvex::OnServiceStateChanged() {
    if (LastResult() != 1) {
        ShowNetworkFailure();
        return;
    }
    m_bRefreshEnable = true;
    EnableBrightRowButtons();
    auto* pTouched = m_pTouchedControl.As<engine::Widget>();
    const bool bStopped = pTouched && pTouched->GetTag() == screen_controls::kTagServiceStop;
    if (auto* pState = ByName<engine::ImageView>(m_pPanelTolvex, "img_service_state"))
        pState->LoadTexture(bStopped ? screen_texts::kStateStopped : screen_texts::kStateRunning);
    if (auto* pOpposite = ByName<engine::Button>(m_pPanelTolvex,
                                                 bStopped ? "bt_service_start" : "bt_service_stop"))
        pOpposite->SetBright(true);
    if (pTouched) {
        pTouched->SetBright(false);
        pTouched->SetTouchEnabled(false);
    }
    UnlockMainScreen();
}

void Tolvex::OnPromoteCountDone() {
    if (LastResult() != 1) {
        ShowNetworkFailure();
        return;
    }
    std::string strCount;
    {
        std::lock_guard lock(g_mutexApp);
        strCount = g_strPromoteCount;
    }
    SetText(ByName(m_pPanelTolvex, "txt_promote_count"), CMyFormat::FormatComma(strCount));
    NoTouch(false);
    m_bRefreshEnable = true;
    SetScrollTouch(m_vtRequestList, true);
    if (m_pTransferList && m_pTransferList->GetItemCount() > 0) m_pTransferList->RemoveAllItems();
    EnableBrightRowButtons();
    EnableBrightButtons(m_vtTolvexButton);
}

void Tolvex::OnRequestHandled(const std::string& strKey) {
    if (LastResult() != 1) {
        ShowNetworkFailure();
        return;
    }
    std::optional<CALL_DATA> record;
    {
        std::lock_guard lock(g_mutexApp);
        if (auto it = g_mapReqConfNo.find(strKey); it != g_mapReqConfNo.end()) record = it->second;
    }
    if (!record) {
        // The request left the pending list meanwhile: no row and no call, so nothing
        // will send the application away and bring it back; unlock here instead.
        UnlockMainScreen();
        return;
    }
    AppendRequestRow(1, strKey, *record);
    SendScreenCall(record->m_strTelNum.c_str());
    {
        std::lock_guard lock(g_mutexApp);
        g_bCalled = true;
    }
    // The overlay stays up and the countdown paused: the dialer sends the application to
    // the background, and the refresh on its return unlocks everything. A dialer that
    // cannot place the call leaves it in front: then the wait ends the action.
    EnableBrightButtons(m_vtTolvexButton);
    SetScrollTouch(m_vtRequestList, true);
    EnableBrightRowButtons();
    ScheduleOnce(
        sm_szDialerWaitKey, [this](float) { OnCallNotPlaced(); }, kDialerWaitSeconds);
}

void Tolvex::OnCallNotPlaced() {
    // No call, so the next trip to the background is the operator's own and says so.
    {
        std::lock_guard lock(g_mutexApp);
        g_bCalled = false;
    }
    UnlockMainScreen();
}

void Tolvex::OnTransferNumChanged() {
    SetActionCircleProgress(EPopupMode::kClose);
    if (LastResult() != 1) {
        ShowNetworkFailure();
        return;
    }
    engine::Node* pChosen = ByTag(ByTag(Box(m_pPanelPopupTransferNum), 0), 1);
    SetText(ByName(m_pPanelTolvex, "txt_transfer_num"), GetText(pChosen));
    SetTransferNum(EPopupMode::kClose);
}
