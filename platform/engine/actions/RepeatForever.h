#pragma once
// RepeatForever: restarts its inner action each time it ends, carrying the left-over
// time; never done, so it counts as one running action until stopped.
#include <memory>

#include "platform/engine/schedule/Action.h"

namespace engine {

class RepeatForever : public Action {
public:
    explicit RepeatForever(std::unique_ptr<Action> inner) : m_pInner(std::move(inner)) {}

    void StartWithTarget(Node* target) override;
    void Step(double dt) override;
    bool IsDone() const override { return false; }
    double Overflow() const override { return 0; }
    void Stop() override;

private:
    std::unique_ptr<Action> m_pInner;
};

}  // namespace engine
