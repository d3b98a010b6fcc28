#pragma once
// RotateBy: turns the node by a number of degrees (clockwise) relative to where it stood.
#include "platform/engine/actions/IntervalAction.h"

namespace engine {

class RotateBy : public IntervalAction {
public:
    RotateBy(float duration, float degrees) : IntervalAction(duration), m_fDelta(degrees) {}
    void StartWithTarget(Node* target) override;
    void Update(float t) override;

private:
    float m_fStart = 0;
    float m_fDelta;
};

}  // namespace engine
