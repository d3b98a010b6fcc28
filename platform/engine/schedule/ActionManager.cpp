/*
 * Keeps one list of started actions and steps them in list order. Add starts an action on its node
 * and appends it; Update steps the ones still live and then lets Compact drop those stopped or
 * done. While Update runs, removals just mark actions as stopped, so ownership ends in the sweep
 * after the loop.
 */
#include "platform/engine/schedule/ActionManager.h"

#include <algorithm>

namespace engine {

Action* ActionManager::Add(Node* target, std::unique_ptr<Action> action) {
    Action* raw = action.get();
    raw->StartWithTarget(target);
    m_vtEntries.push_back({target, std::move(action)});
    return raw;
}

void ActionManager::Remove(Action* action) {
    for (auto& entry : m_vtEntries)
        if (entry.pAction.get() == action) entry.pAction->Stop();
    // Erasing now would shift entries under Update's index loop and could destroy the action whose
    // Step is still on the stack.
    if (!m_bUpdating) Compact();
}

void ActionManager::RemoveAllFor(const Node* target) {
    bool any = false;
    for (auto& entry : m_vtEntries)
        if (entry.pTarget == target) entry.pAction->Stop(), any = true;
    if (any && !m_bUpdating) Compact();
}

int ActionManager::CountFor(const Node* target) const {
    int count = 0;
    for (const auto& entry : m_vtEntries)
        if (entry.pTarget == target && !entry.pAction->IsStopped() && !entry.pAction->IsDone())
            ++count;
    return count;
}

void ActionManager::Update(double dt) {
    if (m_vtEntries.empty()) return;
    m_bUpdating = true;
    // Index loop: entries appended by callbacks may move the vector, never the actions.
    const size_t count = m_vtEntries.size();
    for (size_t i = 0; i < count; ++i) {
        Action* action = m_vtEntries[i].pAction.get();
        if (action->IsStopped() || action->IsDone()) continue;
        action->Step(dt);
    }
    m_bUpdating = false;
    Compact();
}

void ActionManager::Compact() {
    std::erase_if(m_vtEntries,
                  [](const Entry& e) { return e.pAction->IsStopped() || e.pAction->IsDone(); });
}

}  // namespace engine
