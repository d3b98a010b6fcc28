#pragma once
// Typed lookups of the layout's nodes for the main screen. A node that the layout lacks,
// or that has another kind, is logged once by its name; the caller gets null and skips
// what it would have done with it, so the scene still comes up. Lookups reach direct
// children only: rows named by request keys can never shadow a node of the layout.
#include <string>

#include "platform/engine/scene/Node.h"

namespace screen_nodes {

// Logs "Tolvex: layout lacks WHAT" once per distinct text.
void ReportMissing(const std::string& strWhat);

template <class T = engine::Node>
T* ByName(engine::Node* pParent, const std::string& strName) {
    engine::Node* pNode = pParent ? pParent->GetChildByName(strName) : nullptr;
    T* pTyped = dynamic_cast<T*>(pNode);
    if (!pTyped)
        ReportMissing((pParent ? "\"" + pParent->GetName() + "\"/" : std::string()) + "\"" +
                      strName + "\"");
    return pTyped;
}

template <class T = engine::Node>
T* ByTag(engine::Node* pParent, int nTag) {
    engine::Node* pNode = pParent ? pParent->GetChildByTag(nTag) : nullptr;
    T* pTyped = dynamic_cast<T*>(pNode);
    if (!pTyped)
        ReportMissing((pParent ? "\"" + pParent->GetName() + "\"/" : std::string()) + "#" +
                      std::to_string(nTag));
    return pTyped;
}

// The box of a popup: its child with tag 0.
inline engine::Node* Box(engine::Node* pPanel) {
    return ByTag(pPanel, 0);
}

// Sets the text of a text node when it is there.
void SetText(engine::Node* pText, const std::string& strText);
// The text of a text node, empty when it is not there.
std::string GetText(engine::Node* pText);

// Visibility and position changed only when they differ, as the screen's rules say.
void Show(engine::Node* pNode, bool bVisible);
// Parked at kParkedPosition and hidden, or at (0, 0) and shown.
void Park(engine::Node* pNode);
void Unpark(engine::Node* pNode);

}  // namespace screen_nodes
