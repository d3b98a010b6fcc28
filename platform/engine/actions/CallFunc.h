#pragma once
// CallFunc: calls a function once, on the frame it is reached (in a sequence, right
// after the part before it ended). The function may remove the node or stop its actions.
#include <functional>

#include "platform/engine/schedule/Action.h"

namespace engine {

class CallFunc : public Action {
public:
    explicit CallFunc(std::function<void()> function) : m_function(std::move(function)) {}

    void StartWithTarget(Node* target) override;
    void Step(double dt) override;
    bool IsDone() const override { return m_bDone; }
    double Overflow() const override { return m_fOverflow; }

private:
    std::function<void()> m_function;
    bool m_bDone = false;
    double m_fOverflow = 0;
};

}  // namespace engine
