/*
 * Blends each axis from its own starting scale to one shared target, so an uneven scale ends even.
 */
#include "platform/engine/actions/ScaleTo.h"

#include "platform/engine/scene/Node.h"

namespace engine {

void ScaleTo::StartWithTarget(Node* target) {
    IntervalAction::StartWithTarget(target);
    m_fFromX = target->GetScaleX();
    m_fFromY = target->GetScaleY();
}

void ScaleTo::Update(float t) {
    // Sets the target itself, as the blend could miss it by a rounding error.
    if (t == 1.0f) return GetTarget()->SetScale(m_fTo);
    GetTarget()->SetScale(m_fFromX + (m_fTo - m_fFromX) * t, m_fFromY + (m_fTo - m_fFromY) * t);
}

}  // namespace engine
