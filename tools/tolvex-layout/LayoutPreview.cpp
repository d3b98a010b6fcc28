/*
 * Puts a loaded scene into a state worth looking at without running the screen's own logic. It
 * brings a parked panel into view, fills texts and lists with fixed sample data, switches between
 * the two request lists, and sets a single text by path. All of it works directly on the node tree
 * under the shared root and finds nodes by the names and tags the layout gives them. Filling skips
 * nodes that are missing or of another type, while the other operations return false when their
 * target can't be found.
 */
#include "tools/tolvex-layout/LayoutPreview.h"

#include <array>

#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/ImageView.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Text.h"
#include "platform/engine/scene/TextField.h"
#include "screen/DesignSize.h"
#include "screen/ScreenControls.h"

namespace {

struct Request {
    const char* tel;
    const char* ymd;
    const char* hms;
    const char* minutes;
};
constexpr std::array<Request, 6> kRequests = {{
    {"010-2481-7730", "2026-12-22", "21:04:12", "3"},
    {"010-5512-0934", "2026-12-22", "20:51:47", "16"},
    {"02-3471-8820", "2026-12-22", "20:33:05", "34"},
    {"031-778-2301", "2026-12-22", "19:58:40", "69"},
    {"010-9023-4417", "2026-12-22", "18:12:09", "175"},
    {"010-3350-7761", "2026-12-21", "22:40:51", "1,347"},
}};
constexpr std::array<const char*, 6> kTransferNumbers = {"010-2345-6789", "010-8842-1020",
                                                         "02-555-0147",   "070-4112-9035",
                                                         "031-902-6650",  "010-7781-3304"};

// A cast of null gives null, so callers can pass a lookup result straight in; a missing child or
// one that is no Text is left out quietly.
void SetString(engine::Node* node, const std::string& text) {
    if (auto* t = dynamic_cast<engine::Text*>(node)) t->SetString(text);
}

}  // namespace

// Undoes what keeps a panel out of sight at the start: the visible flag, the opacity and the
// parked position. Returns false if the root has no child of that name.
bool LayoutPreview::Show(const std::string& panel) {
    engine::Node* node = m_root.GetChildByName(panel);
    if (!node) return false;
    node->SetVisible(true);
    node->SetOpacity(255);
    node->SetPosition({0, 0});
    // Popups park their inner box as well as themselves, so both must move. A box whose x is not
    // the parking x keeps the place the layout gave it.
    if (engine::Node* box = node->GetChildByTag(0);
        box && box->GetPosition().x == kParkedPosition.x)
        box->SetPosition({0, 0});
    return true;
}

// Nothing here empties the lists first, so a second call adds its rows to those already there.
void LayoutPreview::FillSample(int rows) {
    if (engine::Node* service = m_root.GetChildByName("panel_tolvex")) {
        SetString(service->GetChildByName("txt_money"), "1,284,500");
        SetString(service->GetChildByName("txt_transfer_num"), kTransferNumbers[0]);
        SetString(service->GetChildByName("txt_call_request_count"), "12");
        SetString(service->GetChildByName("txt_remain_db_count"), "48,210");
        SetString(service->GetChildByName("txt_promote_count"), "3,927");
        SetString(service->GetChildByName("txt_refresh_time"), "7");
        if (auto* state =
                dynamic_cast<engine::ImageView*>(service->GetChildByName("img_service_state")))
            state->LoadTexture("MainScene/tolvex_service_state_01.png");
        if (auto* start =
                dynamic_cast<engine::Widget*>(service->GetChildByName("bt_service_start")))
            start->SetBright(false);
        if (auto* stop = dynamic_cast<engine::Widget*>(service->GetChildByName("bt_service_stop")))
            stop->SetBright(true);
        FillRequests(*service, rows);
    }
    FillTransferNumbers(rows);
}

// Rows as the screen builds them: a visible clone of the template per request, named by
// its key; completed rows show "-" and have no call button.
void LayoutPreview::FillRequests(engine::Node& service, int rows) {
    engine::Node* lists = service.GetChildByTag(0);
    engine::Node* row = service.GetChildByName("img_list_request_template");
    if (!lists || !row) return;
    for (int list = 0; list < 2; ++list) {
        auto* view = dynamic_cast<engine::ListView*>(lists->GetChildByTag(list));
        if (!view) continue;
        for (int i = 0; i < rows; ++i) {
            // Sample data repeats when more rows are asked for than it holds: row 7 takes entry 7
            // % 6 = 1.
            const Request& r = kRequests[i % kRequests.size()];
            auto clone = row->Clone();
            clone->SetVisible(true);
            // List 0 names its rows from "0" and list 1 from "100", so row 3 of the second list is
            // "103". Names stay distinct up to 100 rows per list.
            clone->SetName(std::to_string(list * 100 + i));
            SetString(clone->GetChildByName("txt_tel_num"), r.tel);
            SetString(clone->GetChildByName("txt_request_ymd"), r.ymd);
            SetString(clone->GetChildByName("txt_request_hms"), r.hms);
            SetString(clone->GetChildByName("txt_pass_min"), list == 0 ? r.minutes : "-");
            if (engine::Node* call = clone->GetChildByName("bt_call"); call && list == 1)
                clone->RemoveChild(call);
            // The clone is moved into the list and the local pointer is empty afterwards, so all
            // changes to the row come before this.
            view->PushBackCustomItem(std::move(clone));
        }
    }
}

void LayoutPreview::FillTransferNumbers(int rows) {
    engine::Node* popup = m_root.GetChildByName("panel_popup_transfer_num");
    // Each level is looked up only if the one above was found, so a gap anywhere leaves view or
    // row null and ends the fill below.
    engine::Node* box = popup ? popup->GetChildByTag(0) : nullptr;
    engine::Node* content = box ? box->GetChildByTag(0) : nullptr;
    engine::Node* row = box ? box->GetChildByName("bt_transfer_num_template") : nullptr;
    auto* view = content ? dynamic_cast<engine::ListView*>(content->GetChildByTag(0)) : nullptr;
    if (!view || !row) return;
    // The second row is chosen when there is one, which shows the chosen look between ordinary
    // rows; a single row is chosen itself.
    const int chosen = rows > 1 ? 1 : 0;
    for (int i = 0; i < rows; ++i) {
        const char* number = kTransferNumbers[i % kTransferNumbers.size()];
        auto clone = row->Clone();
        clone->SetVisible(true);
        clone->SetName(number);
        clone->SetTag(screen_controls::kTagTransferRow);
        // Within a row, tag 0 is the mark, tag 1 the running number counted from 1, and tag 2 the
        // phone number.
        SetString(clone->GetChildByTag(1), std::to_string(i + 1));
        SetString(clone->GetChildByTag(2), number);
        if (i == chosen) {
            if (engine::Node* mark = clone->GetChildByTag(0)) mark->SetVisible(true);
            if (auto* button = dynamic_cast<engine::Widget*>(clone.get())) button->SetBright(false);
        }
        view->PushBackCustomItem(std::move(clone));
    }
    // The text beside the list repeats the chosen number. With no rows nothing is chosen, and the
    // layout's own text stays.
    if (rows > 0) SetString(content->GetChildByTag(1), kTransferNumbers[chosen]);
}

bool LayoutPreview::ShowList(int index) {
    engine::Node* service = m_root.GetChildByName("panel_tolvex");
    engine::Node* lists = service ? service->GetChildByTag(0) : nullptr;
    // Tested before anything is changed, so a false return leaves the tree as it was.
    if (!lists || !lists->GetChildByTag(index)) return false;
    for (int i = 0; i < 2; ++i) {
        // Each list and its tab's mark get the same visibility, so the two can't disagree: index 1
        // hides list 0 with its mark and shows list 1 with its own.
        if (engine::Node* list = lists->GetChildByTag(i)) list->SetVisible(i == index);
        engine::Node* tab = service->GetChildByTag(screen_controls::kTagPendingTab + i);
        if (engine::Node* mark = tab ? tab->GetChildByTag(0) : nullptr)
            mark->SetVisible(i == index);
    }
    return true;
}

// Steps are names only; tags can't be used here. For "panel_tolvex/txt_money" slash is 12, so the
// first lookup takes "panel_tolvex" and the loop takes the rest. On the last step next is npos,
// the huge length is cut at the end of the string, and the loop stops.
bool LayoutPreview::SetText(const std::string& path, const std::string& text) {
    size_t slash = path.find('/');
    engine::Node* node = m_root.FindNodeByName(path.substr(0, slash));
    while (node && slash != std::string::npos) {
        size_t next = path.find('/', slash + 1);
        node = node->GetChildByName(path.substr(slash + 1, next - slash - 1));
        slash = next;
    }
    // A path that led nowhere leaves node null, which fails all three casts and so ends in false,
    // as does a node of any other type.
    if (auto* t = dynamic_cast<engine::Text*>(node))
        t->SetString(text);
    else if (auto* f = dynamic_cast<engine::TextField*>(node))
        f->SetString(text);
    else if (auto* b = dynamic_cast<engine::Button*>(node))
        b->SetTitleText(text);
    else
        return false;
    return true;
}
