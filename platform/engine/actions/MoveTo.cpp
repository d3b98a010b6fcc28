#include "platform/engine/actions/MoveTo.h"

#include "platform/engine/scene/Node.h"

namespace engine {

void MoveTo::StartWithTarget(Node* target) {
    IntervalAction::StartWithTarget(target);
    m_start = target->GetPosition();
}

void MoveTo::Update(float t) {
    // Eased progress may leave [0, 1] (back easing); only t == 1 means "arrived".
    GetTarget()->SetPosition(t == 1.0f ? m_end : m_start + (m_end - m_start) * t);
}

}  // namespace engine
