/*
 * Computes each rotation from the angle held at the start, not from the last frame, so rounding
 * errors do not add up.
 */
#include "platform/engine/actions/RotateBy.h"

#include "platform/engine/scene/Node.h"

namespace engine {

void RotateBy::StartWithTarget(Node* target) {
    IntervalAction::StartWithTarget(target);
    m_fStart = target->GetRotation();
}

void RotateBy::Update(float t) {
    GetTarget()->SetRotation(m_fStart + m_fDelta * t);
}

}  // namespace engine
