// The service status view: opening the service screen and its full load, the service
// texts, the refresh countdown from "10" and the refresh it starts.
#include <cstdlib>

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

void SetBrightIfDiffers(engine::Button* pButton, bool bBright) {
    if (pButton && pButton->IsBright() != bBright) pButton->SetBright(bBright);
}

}  // namespace

void Tolvex::SetTolvex(int& nMode) {
    if (nMode == 0) {
        {
            std::lock_guard lock(g_mutexApp);
            g_bTolvexActive = true;
        }
        Unpark(m_pPanelTolvex);
        SetActionCircleProgress(0);
    }
    const int nStarted = nMode;
    PopupFadeTemplate(nMode, m_pPanelTolvex, std::make_unique<engine::CallFunc>([this, nStarted] {
                          if (nStarted != 0) return;
                          m_bRefreshEnable = true;
                          StartWorker(g_pCallFunc, &Tolvex::OnServiceLoaded, GetQueryAllDataThread);
                      }));
}

void Tolvex::OnServiceLoaded() {
    SetActionCircleProgress(1);
    if (LastResult() != 1) {
        // The overlay stays up and the countdown never starts: the popup ends the application.
        int nMode = 0;
        std::string strMessage = screen_texts::kUserInfoMissing;
        ShowPopup(nMode, strMessage);
        return;
    }
    SetListAllData();
    SetTolvexTextData();
    Schedule(
        kRefreshTimeKey, [this](float dt) { RefreshTime(dt); }, kRefreshStep);
    NoTouch(false);
    EnableBrightButtons(m_vtTolvexButton);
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
    SetBrightIfDiffers(ByName<engine::Button>(m_pPanelTolvex, "bt_service_start"), bStopped);
    SetBrightIfDiffers(ByName<engine::Button>(m_pPanelTolvex, "bt_service_stop"), !bStopped);
    if (auto* pState = ByName<engine::ImageView>(m_pPanelTolvex, "img_service_state"))
        pState->LoadTexture(bStopped ? screen_texts::kStateStopped : screen_texts::kStateRunning);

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
    SetActionCircleProgress(0);
    Unschedule(kRefreshTimeKey);
    StartWorker(g_pCallFuncTimerOnly, &Tolvex::OnRefreshDone, GetQueryStateThread);
}

void Tolvex::OnRefreshDone() {
    SetActionCircleProgress(1);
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
