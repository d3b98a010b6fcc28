// The service status view: opening the service screen and its full load, the service
// texts, the refresh countdown from "10" and the refresh it starts.
#include <cstdlib>
#include <utility>

#include "platform/engine/actions/CallFunc.h"
#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/ImageView.h"
#include "screen/ScreenNodes.h"
#include "screen/ScreenTexts.h"
#include "screen/Tolvex.h"
#include "util/MyFormat.h"
#include "work/Launchers.h"
#include "work/NotiSink.h"

using namespace screen_nodes;

namespace {

constexpr const char* kRefreshTimeKey = "RefreshTime";
constexpr float kRefreshStep = 0.1f;
constexpr float kRefreshSeconds = 10.0f;
// What a figure shows while nothing is known of it yet.
constexpr const char* kUnknownFigure = "-";

// A dim button takes no touch until the screen makes it bright again: the unlock steps
// enable only bright buttons.
void ShowServiceButton(engine::Button* pButton, bool bBright) {
    if (!pButton) return;
    if (pButton->IsBright() != bBright) pButton->SetBright(bBright);
    if (!bBright) pButton->SetTouchEnabled(false);
}

}  // namespace

void Tolvex::SetTolvex(EPopupMode eMode) {
    if (eMode == EPopupMode::kOpen) {
        {
            std::lock_guard lock(g_mutexApp);
            g_bTolvexActive = true;
        }
        Unpark(m_pPanelTolvex);
        ShowServiceUnknown();
        m_bServiceLoading = true;
    }
    PopupFadeTemplate(eMode, m_pPanelTolvex, std::make_unique<engine::CallFunc>([this, eMode] {
                          if (eMode != EPopupMode::kOpen) return;
                          // Over the service screen once it is in, not over the start-up
                          // logo that shows through while it fades in.
                          SetActionCircleProgress(EPopupMode::kOpen);
                          m_bRefreshEnable = true;
                          // The load starts after any return during the fade: no
                          // refresh needs to follow it.
                          m_bRefreshDue = false;
                          StartWorker(g_pCallFunc, &Tolvex::OnServiceLoaded, GetQueryAllDataThread);
                      }));
}

void Tolvex::OnServiceLoaded() {
    m_bServiceLoading = false;
    if (LastResult() != 1) {
        SetActionCircleProgress(EPopupMode::kClose);
        // The overlay stays up and the countdown never starts: the popup ends the application.
        ShowPopup(EPopupMode::kOpen, screen_texts::kUserInfoMissing);
        return;
    }
    SetListAllData();
    SetTolvexTextData();
    if (std::exchange(m_bRefreshDue, false)) {
        // The application came back while the load was on its way: the refresh follows at
        // once, under the spinner and the overlay, and its continuation unlocks the screen.
        m_bRefreshRunning = true;
        LaunchRefresh();
        return;
    }
    SetActionCircleProgress(EPopupMode::kClose);
    Schedule(
        kRefreshTimeKey, [this](float dt) { RefreshTime(dt); }, kRefreshStep);
    NoTouch(false);
    EnableBrightButtons(m_vtTolvexButton);
}

// Until the first state reply nothing on the service screen is known: every figure shows a
// dash, the state picture is hidden, and neither service button is bright or takes a touch.
// The promotion count keeps its dash until its own reply.
void Tolvex::ShowServiceUnknown() {
    for (const char* pszFigure : {"txt_money", "txt_transfer_num", "txt_call_request_count",
                                  "txt_remain_db_count", "txt_promote_count", "txt_refresh_time"})
        SetText(ByName(m_pPanelTolvex, pszFigure), kUnknownFigure);
    Show(ByName(m_pPanelTolvex, "img_service_state"), false);
    ShowServiceButton(ByName<engine::Button>(m_pPanelTolvex, "bt_service_start"), false);
    ShowServiceButton(ByName<engine::Button>(m_pPanelTolvex, "bt_service_stop"), false);
}

void Tolvex::SetTolvexTextData() {
    std::string strStatus, strPay, strTransfer, strCount, strRemainDB;
    {
        std::lock_guard lock(g_mutexApp);
        strStatus = g_strNowStatus;
        strPay = g_strRemainPay;
        strTransfer = g_strTrasferNum;
        strCount = g_strReqConfCount;
        strRemainDB = g_strRemainDBCount;
    }
    const bool bStopped = strStatus == "0";
    ShowServiceButton(ByName<engine::Button>(m_pPanelTolvex, "bt_service_start"), bStopped);
    ShowServiceButton(ByName<engine::Button>(m_pPanelTolvex, "bt_service_stop"), !bStopped);
    if (auto* pState = ByName<engine::ImageView>(m_pPanelTolvex, "img_service_state")) {
        pState->LoadTexture(bStopped ? screen_texts::kStateStopped : screen_texts::kStateRunning);
        Show(pState, true);
    }

    SetText(ByName(m_pPanelTolvex, "txt_money"), CMyFormat::FormatComma(strPay));
    SetText(ByName(m_pPanelTolvex, "txt_transfer_num"), CMyFormat::FormatTelNum(strTransfer, "-"));
    SetText(ByName(m_pPanelTolvex, "txt_call_request_count"), strCount);
    SetText(ByName(m_pPanelTolvex, "txt_remain_db_count"), CMyFormat::FormatComma(strRemainDB));
    SetText(ByName(m_pPanelTolvex, "txt_refresh_time"), "10");
}

void Tolvex::RefreshTime(float dt) {
    if (!m_bRefreshEnable) return;
    m_fRefreshRemain -= dt;
    engine::Node* pShown = ByName(m_pPanelTolvex, "txt_refresh_time");
    const int nShown = std::atoi(GetText(pShown).c_str());
    if (nShown == static_cast<int>(m_fRefreshRemain)) return;
    if (nShown == 1) RefreshTimeAndAddData();
    SetText(pShown, std::to_string(nShown - 1));
}

void Tolvex::RefreshTimeAndAddData() {
    m_bRefreshRunning = true;
    SetActionCircleProgress(EPopupMode::kOpen);
    Unschedule(kRefreshTimeKey);
    LaunchRefresh();
}

void Tolvex::LaunchRefresh() {
    StartWorker(g_pCallFuncTimerOnly, &Tolvex::OnRefreshDone, GetQueryStateThread);
}

void Tolvex::ReturnToForeground() {
    // A call that took the application away was placed: no longer waiting for the dialer.
    Unschedule(sm_szDialerWaitKey);
    // The application is ending behind the final message: nothing more is fetched.
    if (IsEnding()) return;
    // A refresh beside the load would fill the pending list before it and unlock the screen
    // under it; it follows the load instead, which then leads into the countdown.
    if (m_bServiceLoading) {
        m_bRefreshDue = true;
        return;
    }
    m_bRefreshEnable = false;
    if (m_bRefreshRunning) {
        // Started before the application went away: its figures may be older than the return.
        m_bRefreshDue = true;
        return;
    }
    RefreshTimeAndAddData();
}

void Tolvex::OnRefreshDone() {
    if (std::exchange(m_bRefreshDue, false)) {
        // Dropped: fetched again, after the return; the spinner stays.
        LaunchRefresh();
        return;
    }
    SetActionCircleProgress(EPopupMode::kClose);
    m_bRefreshEnable = true;
    m_fRefreshRemain = kRefreshSeconds;
    SetTolvexTextData();
    SetListDataConfNo();
    SetText(ByName(m_pPanelTolvex, "txt_refresh_time"), "10");
    Schedule(
        kRefreshTimeKey, [this](float dt) { RefreshTime(dt); }, kRefreshStep);
    NoTouch(false);
    SetScrollTouch(m_vtRequestList, true);
    EnableBrightRowButtons();
    EnableBrightButtons(m_vtTolvexButton);
    m_bRefreshRunning = false;
    if (LastResult() != 1) SendScreenToast(screen_texts::kRefreshFailed);
}
