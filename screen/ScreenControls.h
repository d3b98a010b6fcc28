#pragma once
// The screen's controls, one row each: the tag the layout (or the row template) gives it,
// where the layout holds it, the group it locks while it is held down and what its release
// does at once. The touch dispatcher, its lock groups and the layout tool's contract check
// read this table; a tag number is written nowhere else.
//
// A new control: a row here (and a tag constant when code names it), its node in
// assets/MainScene.json, its binding in SceneSetup.cpp and its deferred action in
// FinishButtonAction (TouchDispatch.cpp).

namespace screen_controls {

inline constexpr int kTagLogin = 100;
inline constexpr int kTagSavePassword = 101;
inline constexpr int kTagNoticeOk = 200;
inline constexpr int kTagNoticeSound = 201;
inline constexpr int kTagAdsOk = 300;
inline constexpr int kTagServiceStop = 400;
inline constexpr int kTagServiceStart = 401;
// The tabs of request lists 0 and 1: list i has the tab kTagPendingTab + i.
inline constexpr int kTagPendingTab = 402;
inline constexpr int kTagCompletedTab = 403;
inline constexpr int kTagExit = 404;
inline constexpr int kTagTransferNum = 405;
inline constexpr int kTagPromoteCount = 406;
inline constexpr int kTagCall = 410;
inline constexpr int kTagTransferApply = 500;
inline constexpr int kTagTransferClose = 501;
inline constexpr int kTagTransferRow = 510;
inline constexpr int kTagMessageOk = 600;
inline constexpr int kTagExitConfirm = 700;
inline constexpr int kTagExitCancel = 701;

// The widgets a touch going down locks (and a cancel unlocks) besides the touched one.
enum class ELockGroup {
    kNone,      // no exclusive touch
    kLogin,     // m_vtLoginButton and m_vtLoginCheckBox
    kNotice,    // m_vtNoticeButton
    kAds,       // m_vtAdsButton
    kService,   // m_vtTolvexButton, the visible request list and its row buttons
    kTransfer,  // m_vtTransferButton, m_vtTransferListButton and m_pTransferList
    kMessage,   // m_vtPopupMsgButton
    kExit,      // m_vtExitButton
};

// What a release does at once, after raising the overlay and disabling the control.
enum class ERelease {
    kDefer,         // only the deferred action, 0.15 s later
    kDimThenDefer,  // the control dims, then the deferred action
    kShowTabsList,  // the tab's list shows, only its tab keeps the mark; then deferred
    kChooseAtOnce,  // taken at once, the overlay lifted again: nothing deferred
};

struct CScreenControl {
    int m_nTag;
    // From the layout's root: "name" steps by name, "#N" steps by tag. A row made at run
    // time names its template.
    const char* m_pszPath;
    const char* m_pszKind;  // the layout's node kind
    ELockGroup m_eGroup;
    ERelease m_eRelease;
    // False where the screen tags the clones of a template itself.
    bool m_bTagInLayout = true;
};

inline constexpr CScreenControl kControls[] = {
    {kTagLogin, "panel_login/bt_login", "button", ELockGroup::kLogin, ERelease::kDefer},
    {kTagSavePassword, "panel_login/check_save_pw", "checkbox", ELockGroup::kLogin,
     ERelease::kDefer},
    {kTagNoticeOk, "panel_notice/bt_ok", "button", ELockGroup::kNotice, ERelease::kDefer},
    {kTagNoticeSound, "panel_notice/bt_play_sound", "button", ELockGroup::kNotice,
     ERelease::kDimThenDefer},
    {kTagAdsOk, "panel_ads/bt_ok", "button", ELockGroup::kAds, ERelease::kDefer},
    {kTagServiceStop, "panel_tolvex/bt_service_stop", "button", ELockGroup::kService,
     ERelease::kDefer},
    {kTagServiceStart, "panel_tolvex/bt_service_start", "button", ELockGroup::kService,
     ERelease::kDefer},
    {kTagPendingTab, "panel_tolvex/#402", "button", ELockGroup::kService, ERelease::kShowTabsList},
    {kTagCompletedTab, "panel_tolvex/#403", "button", ELockGroup::kService,
     ERelease::kShowTabsList},
    {kTagExit, "panel_tolvex/#404", "button", ELockGroup::kService, ERelease::kDefer},
    {kTagTransferNum, "panel_tolvex/#405", "button", ELockGroup::kService, ERelease::kDefer},
    {kTagPromoteCount, "panel_tolvex/#406", "button", ELockGroup::kService, ERelease::kDefer},
    {kTagCall, "panel_tolvex/img_list_request_template/bt_call", "button", ELockGroup::kService,
     ERelease::kDefer},
    {kTagTransferApply, "panel_popup_transfer_num/#0/#500", "button", ELockGroup::kTransfer,
     ERelease::kDefer},
    {kTagTransferClose, "panel_popup_transfer_num/#0/#501", "button", ELockGroup::kTransfer,
     ERelease::kDefer},
    {kTagTransferRow, "panel_popup_transfer_num/#0/bt_transfer_num_template", "button",
     ELockGroup::kTransfer, ERelease::kChooseAtOnce, false},
    {kTagMessageOk, "panel_popup_msg/#0/bt_ok", "button", ELockGroup::kMessage, ERelease::kDefer},
    {kTagExitConfirm, "panel_popup_exit/#0/#700", "button", ELockGroup::kExit, ERelease::kDefer},
    {kTagExitCancel, "panel_popup_exit/#0/#701", "button", ELockGroup::kNone, ERelease::kDefer},
};

// The row of a tag; null for a tag no control carries (it locks nothing, and its release
// only defers an action that does nothing).
constexpr const CScreenControl* FindControl(int nTag) {
    for (const CScreenControl& control : kControls)
        if (control.m_nTag == nTag) return &control;
    return nullptr;
}

}  // namespace screen_controls
