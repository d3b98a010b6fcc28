// Panels and popups: the slide and fade templates, the one-way chain of start-up panels
// (login, notice, advertisement), the message and exit popups and the busy spinner.
#include "platform/engine/actions/CallFunc.h"
#include "platform/engine/actions/EaseAction.h"
#include "platform/engine/actions/FadeTo.h"
#include "platform/engine/actions/MoveTo.h"
#include "platform/engine/actions/RepeatForever.h"
#include "platform/engine/actions/RotateBy.h"
#include "platform/engine/actions/ScaleTo.h"
#include "platform/engine/actions/Sequence.h"
#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/engine/scene/ImageView.h"
#include "screen/DesignSize.h"
#include "screen/ScreenNodes.h"
#include "screen/ScreenTexts.h"
#include "screen/Tolvex.h"
#include "util/StringFormat.h"

using namespace screen_nodes;

namespace {

// Length of the slides in PopupTemplate. The completion passed along runs only after this time
// when there is a node to slide.
constexpr float kSlideSeconds = 0.75f;
constexpr float kFadeSeconds = 1.0f;
constexpr float kSpinnerScaleSeconds = 0.1f;
constexpr float kSpinnerTurnSeconds = 3.0f;

// One sequence on the node: the move (if any) and then the completion (if any). A node
// the layout lacks still gets its completion, on the layer, so the chain goes on.
void RunSequence(engine::Node* pNode, engine::Node* pFallback,
                 std::unique_ptr<engine::IntervalAction> pMove,
                 std::unique_ptr<engine::Action> pDone) {
    // Order matters: the parts run one after another, so the completion must come last or it would
    // hide or remove a panel before it has slid away.
    std::vector<std::unique_ptr<engine::Action>> vtParts;
    // Without a node the move is dropped, since it would otherwise shift the whole fallback layer.
    // The completion then runs without waiting for a slide.
    if (pMove && pNode) vtParts.push_back(std::move(pMove));
    if (pDone) vtParts.push_back(std::move(pDone));
    if (vtParts.empty()) return;
    (pNode ? pNode : pFallback)->RunAction(std::make_unique<engine::Sequence>(std::move(vtParts)));
}

// Wraps a callback as an action so that it can close a sequence. The callbacks in this file
// capture the screen by raw pointer and run on the screen itself or on a node below it.
std::unique_ptr<engine::Action> Then(std::function<void()> fnDone) {
    return std::make_unique<engine::CallFunc>(std::move(fnDone));
}

// The advertisement picture's name parts come from the server: they may choose among the
// application's pictures, never reach another folder.
bool IsPlainNamePart(const std::string& strPart) {
    // Either slash or a double dot refuses the part, while a single dot passes: "a.1" is accepted,
    // "../a" and "a\b" are not. An empty part also passes.
    return strPart.find('/') == std::string::npos && strPart.find('\\') == std::string::npos &&
           strPart.find("..") == std::string::npos;
}

}  // namespace

// Slides a node to (0, 0) or out to kParkedPosition, then runs pDone. BackOut overshoots the
// target and settles; BackIn first pulls back a little. Visibility is left alone, so a caller
// shows the panel before opening and hides or removes it in pDone.
void Tolvex::PopupTemplate(EPopupMode eMode, engine::Node* pNode,
                           std::unique_ptr<engine::Action> pDone) {
    std::unique_ptr<engine::IntervalAction> pMove;
    if (eMode == EPopupMode::kOpen)
        pMove = engine::EaseAction::BackOut(
            std::make_unique<engine::MoveTo>(kSlideSeconds, engine::Vec2{0, 0}));
    else
        pMove = engine::EaseAction::BackIn(
            std::make_unique<engine::MoveTo>(kSlideSeconds, kParkedPosition));
    RunSequence(pNode, this, std::move(pMove), std::move(pDone));
}

// The fading counterpart of PopupTemplate, with the same contract for pDone. Only the opacity
// changes: a node faded out keeps its place and its visible flag until the caller changes them.
void Tolvex::PopupFadeTemplate(EPopupMode eMode, engine::Node* pNode,
                               std::unique_ptr<engine::Action> pDone) {
    std::unique_ptr<engine::IntervalAction> pFade;
    if (eMode == EPopupMode::kOpen)
        pFade = engine::FadeTo::In(kFadeSeconds);
    else
        pFade = engine::FadeTo::Out(kFadeSeconds);
    RunSequence(pNode, this, std::move(pFade), std::move(pDone));
}

// The panel is shown in place at once and only its box slides. Both directions end by lifting the
// touch overlay. strMessage is used on opening only; a close ignores it.
void Tolvex::ShowPopup(EPopupMode eMode, const std::string& strMessage) {
    engine::Node* pBox = Box(m_pPanelPopupMsg);
    if (eMode == EPopupMode::kOpen) {
        Unpark(m_pPanelPopupMsg);
        // The label is two levels down: child 1 of the box's child 0. SetText does nothing if
        // either is absent.
        SetText(ByTag(ByTag(pBox, 0), 1), strMessage);
    }
    PopupTemplate(eMode, pBox, Then([this, eMode] {
                      NoTouch(false);
                      // Parking waits for the end of the slide; done earlier, it would hide the
                      // box in the middle of its way out.
                      if (eMode == EPopupMode::kClose) Park(m_pPanelPopupMsg);
                  }));
}

// Follows the message panel's visible flag, so it stays true through the closing slide until
// ShowPopup parks the panel. False when the layout has no such panel.
bool Tolvex::IsEnding() const {
    return m_pPanelPopupMsg && m_pPanelPopupMsg->IsVisible();
}

// First link of the start-up chain. Opening slides the login in and frees touch; closing slides it
// out, removes it for good and opens the notice. It cannot be shown again afterwards, because the
// pointer is null.
void Tolvex::SetLogin(EPopupMode eMode) {
    if (eMode == EPopupMode::kOpen) Show(m_pPanelLogin, true);
    PopupTemplate(eMode, m_pPanelLogin, Then([this, eMode] {
                      if (eMode == EPopupMode::kOpen) {
                          NoTouch(false);
                          BlockMultiTouchButton(m_vtLoginButton, nullptr, true);
                          BlockMultiTouchButton(m_vtLoginCheckBox, nullptr, true);
                          return;
                      }
                      if (m_pPanelLogin) m_pPanelLogin->RemoveFromParent();
                      m_pPanelLogin = nullptr;
                      // These lists hold raw pointers to controls inside the removed panel, so
                      // they must be emptied together with it.
                      m_vtLoginButton.clear();
                      m_vtLoginCheckBox.clear();
                      // Touch is not freed on this path: the notice does that itself once its own
                      // opening slide has ended.
                      SetNotice(EPopupMode::kOpen);
                  }));
}

// Second link of the chain. After the closing slide the panel is removed, and g_strPopupIndex
// decides whether the advertisement opens or is passed over.
void Tolvex::SetNotice(EPopupMode eMode) {
    if (eMode == EPopupMode::kOpen) Show(m_pPanelNotice, true);
    PopupTemplate(eMode, m_pPanelNotice, Then([this, eMode] {
                      if (eMode == EPopupMode::kOpen) {
                          NoTouch(false);
                          return;
                      }
                      if (m_pPanelNotice) m_pPanelNotice->RemoveFromParent();
                      m_pPanelNotice = nullptr;
                      m_vtNoticeButton.clear();
                      std::string strIndex;
                      {
                          // The value is copied in its own block because SetAds locks g_mutexApp
                          // itself; the lock has to be released before that call.
                          std::lock_guard lock(g_mutexApp);
                          strIndex = g_strPopupIndex;
                      }
                      // Index "99" goes straight to the service panel. Any other value, an empty
                      // one included, opens the advertisement.
                      if (strIndex != "99") {
                          SetAds(EPopupMode::kOpen);
                          return;
                      }
                      RemoveAdsAndShowService();
                  }));
}

void Tolvex::SetAds(EPopupMode eMode) {
    if (eMode == EPopupMode::kOpen) {
        Show(m_pPanelAds, true);
        std::string strPrefix, strIndex;
        {
            // Prefix and index are read under one lock, so a writer that takes it cannot change
            // one between the two reads.
            std::lock_guard lock(g_mutexApp);
            strPrefix = g_strPopupPrefix;
            strIndex = g_strPopupIndex;
        }
        // Prefix "a" and index "3" load "MainScene/a_3.png". If a part is refused, no picture is
        // loaded, but the panel still slides in and the chain goes on.
        if (IsPlainNamePart(strPrefix) && IsPlainNamePart(strIndex)) {
            if (auto* pImage = ByTag<engine::ImageView>(Box(m_pPanelAds), 0))
                pImage->LoadTexture(
                    mFormat(screen_texts::kAdPictureFormat, strPrefix.c_str(), strIndex.c_str()));
        }
    }
    PopupTemplate(eMode, m_pPanelAds, Then([this, eMode] {
                      if (eMode == EPopupMode::kOpen) {
                          NoTouch(false);
                          return;
                      }
                      RemoveAdsAndShowService();
                  }));
}

// Shared end of the start-up chain, reached from SetNotice for index "99" and from SetAds after
// its closing slide. The panel may be null; SetTolvex is called either way.
void Tolvex::RemoveAdsAndShowService() {
    if (m_pPanelAds) m_pPanelAds->RemoveFromParent();
    m_pPanelAds = nullptr;
    m_vtAdsButton.clear();
    SetTolvex(EPopupMode::kOpen);
}

// Opening enables the exit buttons only once the box is in place. Closing gives the service screen
// back: refresh, buttons, the visible list's touch and the row buttons, all after the slide.
void Tolvex::SetExit(EPopupMode eMode) {
    if (eMode == EPopupMode::kOpen) Unpark(m_pPanelPopupExit);
    PopupTemplate(eMode, Box(m_pPanelPopupExit), Then([this, eMode] {
                      NoTouch(false);
                      if (eMode == EPopupMode::kOpen) {
                          EnableBrightButtons(m_vtExitButton);
                          return;
                      }
                      m_bRefreshEnable = true;
                      Park(m_pPanelPopupExit);
                      EnableBrightButtons(m_vtTolvexButton);
                      SetScrollTouch(m_vtRequestList, true);
                      EnableBrightRowButtons();
                  }));
}

// Opening grows the spinner and turns it endlessly; closing shrinks it, then hides it and stops
// the turn. Without the spinner node neither direction does anything.
void Tolvex::SetActionCircleProgress(EPopupMode eMode) {
    engine::Node* pSpinner = ByName(m_pPanelCircleProgress, "img_circle_progress");
    if (!pSpinner) return;
    if (eMode == EPopupMode::kOpen) {
        Show(m_pPanelCircleProgress, true);
        pSpinner->RunAction(std::make_unique<engine::ScaleTo>(kSpinnerScaleSeconds, 1.0f));
        Show(pSpinner, true);
        // Runs beside the scaling instead of after it. One turn of 360 degrees in 3 seconds gives
        // 120 degrees a second.
        pSpinner->RunAction(std::make_unique<engine::RepeatForever>(
            std::make_unique<engine::RotateBy>(kSpinnerTurnSeconds, 360.0f)));
        return;
    }
    // An open spinner always has its endless turn running, so a count of zero means there is
    // nothing to close.
    if (pSpinner->GetNumberOfRunningActions() == 0) return;
    pSpinner->RunAction(engine::Sequence::Of(
        std::make_unique<engine::ScaleTo>(kSpinnerScaleSeconds, 0.0f), Then([this, pSpinner] {
            Show(m_pPanelCircleProgress, false);
            Show(pSpinner, false);
            // Ends the endless turn, which would otherwise go on unseen and keep the count above
            // zero, defeating the check on the next close.
            pSpinner->StopAllActions();
        })));
}
