#pragma once
// ScaleTo: changes the node's scale (both axes) from its current value to a target.
#include "platform/engine/actions/IntervalAction.h"

namespace engine {

class ScaleTo : public IntervalAction {
public:
    ScaleTo(float duration, float scale) : IntervalAction(duration), m_fTo(scale) {}
    void StartWithTarget(Node* target) override;
    void Update(float t) override;

private:
    float m_fFromX = 1, m_fFromY = 1;
    float m_fTo;
};

}  // namespace engine
