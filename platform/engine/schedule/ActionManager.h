#pragma once
// ActionManager: the running actions of every node, stepped once per frame in the order
// they were started. Actions started during a step begin with the next frame; actions
// stopped during a step (by a completion, a removal) stay alive until the step is over.
#include <memory>
#include <vector>

#include "platform/engine/schedule/Action.h"

namespace engine {

class Node;

class ActionManager {
public:
    Action* Add(Node* target, std::unique_ptr<Action> action);
    void Remove(Action* action);
    void RemoveAllFor(const Node* target);
    int CountFor(const Node* target) const;
    void Update(double dt);
    size_t Size() const { return m_vtEntries.size(); }

private:
    struct Entry {
        Node* pTarget;
        std::unique_ptr<Action> pAction;
    };
    void Compact();

    std::vector<Entry> m_vtEntries;
    bool m_bUpdating = false;
};

}  // namespace engine
