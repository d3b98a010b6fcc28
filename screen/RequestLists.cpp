// The request list views: pending (0) and completed (1) call requests, one row per map
// entry in key order, the tab that shows one of them, and scrolling only when rows
// do not fit.
#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/ListView.h"
#include "screen/ScreenNodes.h"
#include "screen/Tolvex.h"
#include "util/MyFormat.h"

using namespace screen_nodes;

namespace {

constexpr float kHiddenListScrollSeconds = 0.01f;

// The maps are copied under the lock and the rows built outside it, so a worker is never
// held up by cloning.
ReqConfMap CopyMap(const ReqConfMap& map) {
    // The returned copy is complete before the guard is destroyed, so the whole map is read under
    // the lock.
    std::lock_guard lock(g_mutexApp);
    return map;
}

}  // namespace

// The lists are children of the service panel's child 0, tagged with their list number. Null when
// one of these nodes is absent.
engine::ListView* Tolvex::RequestList(int nList) {
    return ByTag<engine::ListView>(ByTag(m_pPanelTolvex, 0), nList);
}

// Clones the template into a new last row. It does not look for an existing row with the same key,
// so FillRequestList empties the list first.
void Tolvex::AppendRequestRow(int nList, const std::string& strKey, const CALL_DATA& data) {
    engine::ListView* pList = RequestList(nList);
    engine::Node* pTemplate = ByName(m_pPanelTolvex, "img_list_request_template");
    if (!pList || !pTemplate) return;
    std::unique_ptr<engine::Node> pClone = pTemplate->Clone();
    pClone->SetVisible(true);
    pClone->SetName(strKey);
    // The list takes ownership of the clone; pRow is a plain pointer for filling in the texts.
    engine::Node* pRow = pList->PushBackCustomItem(std::move(pClone));

    SetText(ByName(pRow, "txt_tel_num"), CMyFormat::FormatTelNum(data.m_strTelNum, "-"));
    SetText(ByName(pRow, "txt_request_ymd"), CMyFormat::FormatDate(data.m_strReqDate, "-"));
    SetText(ByName(pRow, "txt_request_hms"), CMyFormat::FormatTime(data.m_strReqTime, ":"));
    // Only a pending request shows its minutes; a completed one gets a dash.
    SetText(ByName(pRow, "txt_pass_min"), nList == 0 ? data.m_strPassMin : "-");

    auto* pCall = ByName<engine::Button>(pRow, "bt_call");
    if (!pCall) return;
    if (nList != 0) {
        // The clone brings the template's call button along, and a completed request has no use
        // for it.
        pCall->RemoveFromParent();
        return;
    }
    pCall->AddTouchEventListener([this](engine::Widget* pSender, engine::TouchEventType type) {
        touchEvent(pSender, type);
    });
    pCall->SetPressedActionEnabled(true);
    // Index 0 is fixed because only rows of the pending list get this far.
    m_vtListButton[0].push_back(pCall);
}

// Rebuilds one list from a snapshot of its map and goes back to the top. A list the layout lacks
// is skipped before anything is cleared.
void Tolvex::FillRequestList(int nList, const ReqConfMap& map) {
    engine::ListView* pList = RequestList(nList);
    if (!pList) return;
    if (pList->GetItemCount() > 0) pList->RemoveAllItems();
    // The old row buttons went with their rows, so the pointers to them must go before new ones
    // are added.
    m_vtListButton[nList].clear();
    for (const auto& [strKey, data] : CopyMap(map)) AppendRequestRow(nList, strKey, data);
    pList->JumpToTop();
}

void Tolvex::SetListDataConfNo() {
    FillRequestList(0, g_mapReqConfNo);
}

void Tolvex::SetListAllData() {
    // Afresh, like the refresh: whatever filled the lists before, each request is one row.
    const ReqConfMap* maps[2] = {&g_mapReqConfNo, &g_mapReqConfComplete};
    for (int nList = 0; nList < 2; ++nList) {
        FillRequestList(nList, *maps[nList]);
        // Must follow the filling, since it measures the rows that are now in the list. Both calls
        // accept a missing list.
        UpdateScrollEnable(RequestList(nList));
    }
}

// Shows the list at nIndex and takes touch from the others. An index outside the range, such as
// -1, hides them all.
void Tolvex::SetListView(ListViewList& vtLists, int nIndex) {
    for (int i = 0; i < static_cast<int>(vtLists.size()); ++i) {
        engine::ListView* pList = vtLists[i];
        if (i == nIndex) {
            if (!pList->IsTouchEnabled()) pList->SetTouchEnabled(true);
            Show(pList, true);
            continue;
        }
        if (pList->IsTouchEnabled()) pList->SetTouchEnabled(false);
        Show(pList, false);
        // A hidden list returns to its top, so it starts there when its tab is chosen again.
        pList->ScrollToTop(kHiddenListScrollSeconds, false);
    }
}

void Tolvex::SetScrollTouch(ListViewList& vtLists, bool bEnable) {
    // No list shown: nothing to switch.
    const int nIndex = GetListIndex(vtLists);
    if (nIndex >= 0) vtLists[nIndex]->SetTouchEnabled(bEnable);
}

// Index of the first visible list, or -1 when none is shown. Entries must not be null.
int Tolvex::GetListIndex(ListViewList& vtLists) {
    for (int i = 0; i < static_cast<int>(vtLists.size()); ++i)
        if (vtLists[i]->IsVisible()) return i;
    return -1;
}

// Length of all rows along the scroll direction, with the gaps between them. Three rows 80 high
// with a margin of 10 give 2 * 10 + 3 * 80 = 260. Other directions give 0.
float Tolvex::GetScrollInnerSize(engine::ListView* pView) {
    const auto& vtItems = pView->GetInnerContainer()->GetChildren();
    // Without this return, size() - 1 would wrap round to a huge unsigned number for an empty
    // list.
    if (vtItems.empty()) return 0;
    const engine::ListDirection direction = pView->GetDirection();
    if (direction != engine::ListDirection::kVertical &&
        direction != engine::ListDirection::kHorizontal)
        return 0;
    float fSize = pView->GetItemsMargin() * static_cast<float>(vtItems.size() - 1);
    for (const auto& pItem : vtItems) {
        const engine::Size size = pItem->GetContentSize();
        fSize += direction == engine::ListDirection::kVertical ? size.height : size.width;
    }
    return fSize;
}

void Tolvex::UpdateScrollEnable(engine::ListView* pView) {
    if (!pView) return;
    float fVisible = 0;
    if (pView->GetDirection() == engine::ListDirection::kVertical)
        fVisible = pView->GetContentSize().height;
    else if (pView->GetDirection() == engine::ListDirection::kHorizontal)
        fVisible = pView->GetContentSize().width;
    // Rows that fit exactly do not scroll: 260 in a view of 260 is false, 261 is true. For a
    // direction that is neither vertical nor horizontal both sides are 0, so scrolling is off.
    const bool bScrolls = GetScrollInnerSize(pView) > fVisible;
    pView->SetTouchEnabled(bScrolls);
    pView->SetBounceEnabled(bScrolls);
    if (!bScrolls) pView->SetScrollBarEnabled(false);
}
