// The transfer-number popup: it slides in, fetches the numbers the operator may choose,
// lists them with the number in force marked, and marks the row the operator taps.
#include "platform/engine/actions/CallFunc.h"
#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/ListView.h"
#include "screen/ScreenControls.h"
#include "screen/ScreenNodes.h"
#include "screen/Tolvex.h"
#include "util/MyFormat.h"
#include "work/Launchers.h"

using namespace screen_nodes;

namespace {

// The popup's number text: child tag 1 of the box's content, named "txt_transfer_num".
engine::Node* PopupNumberText(engine::Node* pPanel) {
    return ByTag(ByTag(Box(pPanel), 0), 1);
}

}  // namespace

// Both directions share one PopupTemplate call, and the work that belongs to each sits in the done
// action: opening fetches the numbers, closing empties the list and unlocks the service screen.
void Tolvex::SetTransferNum(EPopupMode eMode) {
    if (eMode == EPopupMode::kOpen) {
        Unpark(m_pPanelPopupTransferNum);
        const std::string strInForce = GetText(ByName(m_pPanelTolvex, "txt_transfer_num"));
        // OnTransferListDone compares this text with each row's formatted number to find the one
        // in force, so both must go through the same format.
        SetText(PopupNumberText(m_pPanelPopupTransferNum),
                CMyFormat::FormatTelNum(strInForce, "-"));
        // Stays up through the slide and the fetch, until OnTransferListDone closes it.
        SetActionCircleProgress(EPopupMode::kOpen);
    }
    PopupTemplate(
        eMode, Box(m_pPanelPopupTransferNum), std::make_unique<engine::CallFunc>([this, eMode] {
            if (eMode == EPopupMode::kOpen) {
                StartWorker(g_pCallFunc, &Tolvex::OnTransferListDone, GetTransferNumThread);
                return;
            }
            // These are plain pointers to rows the list owns, so they are dropped before the rows
            // are removed below.
            m_vtTransferListButton.clear();
            Park(m_pPanelPopupTransferNum);
            NoTouch(false);
            SetScrollTouch(m_vtRequestList, true);
            if (m_pTransferList && m_pTransferList->GetItemCount() > 0)
                m_pTransferList->RemoveAllItems();
            EnableBrightRowButtons();
            EnableBrightButtons(m_vtTolvexButton);
            // The countdown has been paused since the press that opened the popup; it goes on from
            // here.
            m_bRefreshEnable = true;
        }));
}

void Tolvex::OnTransferListDone() {
    SetActionCircleProgress(EPopupMode::kClose);
    if (LastResult() != 1) {
        ShowNetworkFailure();
        return;
    }
    NoTouch(false);
    EnableBrightButtons(m_vtTransferButton);
    const std::string strInForce = GetText(PopupNumberText(m_pPanelPopupTransferNum));
    auto* pTemplate =
        ByName<engine::Button>(Box(m_pPanelPopupTransferNum), "bt_transfer_num_template");
    std::vector<std::string> vtNumbers;
    {
        // Copied out so that the rows are built without holding the lock.
        std::lock_guard lock(g_mutexApp);
        vtNumbers = g_vtTransferNum;
    }
    if (pTemplate && m_pTransferList) {
        for (size_t j = 0; j < vtNumbers.size(); ++j) {
            const std::string& strNumber = vtNumbers[j];
            auto pClone = pTemplate->Clone();
            pClone->SetVisible(true);
            // The name keeps the raw number, while the text shows the formatted one. touchEvent
            // passes this name to SetSelectedButton, which finds the row by it.
            pClone->SetName(strNumber);
            auto* pRow = dynamic_cast<engine::Button*>(pClone.get());
            const std::string strShown = CMyFormat::FormatTelNum(strNumber, "-");
            SetText(ByTag(pRow, 1), CMyFormat::FormatComma(std::to_string(j + 1)));
            SetText(ByTag(pRow, 2), strShown);
            // All rows share one tag and so one release rule; only their names tell them apart.
            pRow->SetTag(screen_controls::kTagTransferRow);
            pRow->AddTouchEventListener(
                [this](engine::Widget* pSender, engine::TouchEventType type) {
                    touchEvent(pSender, type);
                });
            pRow->SetPressedActionEnabled(false);
            // Taken before the clone is moved into the list: the move hands over ownership, and
            // the row itself stays where it is.
            m_vtTransferListButton.push_back(pRow);
            m_pTransferList->PushBackCustomItem(std::move(pClone));
            if (strShown == strInForce) {
                Show(ByTag(pRow, 0), true);
                // Being dim, the row in force is passed over by later unlocks until another one is
                // chosen.
                pRow->SetBright(false);
                pRow->SetTouchEnabled(false);
            }
        }
    }
    UpdateScrollEnable(m_pTransferList);
}

// Leaves touch alone; the caller enables the bright rows afterwards. If no name matches, every row
// ends bright and the popup's number stays as it was.
void Tolvex::SetSelectedButton(const std::string& strNumber) {
    for (engine::Button* pRow : m_vtTransferListButton) {
        const bool bChosen = pRow->GetName() == strNumber;
        // Equality means the row is in the wrong state. With A chosen and B tapped, A is dim and
        // not chosen, so it brightens; B is bright and chosen, so it dims; a bright C is left as
        // it is.
        if (pRow->IsBright() == bChosen) pRow->SetBright(!bChosen);
        Show(ByTag(pRow, 0), bChosen);
        if (bChosen)
            SetText(PopupNumberText(m_pPanelPopupTransferNum),
                    CMyFormat::FormatTelNum(strNumber, "-"));
    }
}
