/*
 * Reads and changes layout nodes that may be absent, so that the result of a lookup can be passed
 * straight on. For a null node the setters do nothing and GetText returns an empty string; SetText
 * and GetText treat a node of another kind the same way. Park and Unpark are a pair that changes
 * place and visibility together.
 */
#include "screen/ScreenNodes.h"

#include <set>

#include "platform/engine/scene/Text.h"
#include "platform/engine/scene/TextField.h"
#include "platform/log/PlatformLog.h"
#include "screen/DesignSize.h"

namespace screen_nodes {

namespace {
constexpr engine::Vec2 kShown{0, 0};
}  // namespace

void ReportMissing(const std::string& strWhat) {
    // UI thread only, like every lookup.
    static std::set<std::string> s_reported;
    // insert reports true only for a text not seen before, so repeated lookups do not flood the
    // log.
    if (s_reported.insert(strWhat).second) PlatformLog("Tolvex: layout lacks %s", strWhat.c_str());
}

void SetText(engine::Node* pText, const std::string& strText) {
    if (auto* pLabel = dynamic_cast<engine::Text*>(pText))
        pLabel->SetString(strText);
    else if (auto* pField = dynamic_cast<engine::TextField*>(pText))
        pField->SetString(strText);
}

std::string GetText(engine::Node* pText) {
    if (auto* pLabel = dynamic_cast<engine::Text*>(pText)) return pLabel->GetString();
    if (auto* pField = dynamic_cast<engine::TextField*>(pText)) return pField->GetString();
    return {};
}

void Show(engine::Node* pNode, bool bVisible) {
    if (pNode && pNode->IsVisible() != bVisible) pNode->SetVisible(bVisible);
}

void Park(engine::Node* pNode) {
    if (!pNode) return;
    pNode->SetPosition(kParkedPosition);
    Show(pNode, false);
}

void Unpark(engine::Node* pNode) {
    if (!pNode) return;
    Show(pNode, true);
    pNode->SetPosition(kShown);
}

}  // namespace screen_nodes
