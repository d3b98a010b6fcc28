/*
 * Blends opacity in a straight line from the value the node had at the start to the target value.
 */
#include "platform/engine/actions/FadeTo.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/scene/Node.h"

namespace engine {

void FadeTo::StartWithTarget(Node* target) {
    IntervalAction::StartWithTarget(target);
    m_nFrom = target->GetOpacity();
}

void FadeTo::Update(float t) {
    const float value = m_nFrom + (static_cast<float>(m_nTo) - m_nFrom) * t;
    // Eased progress can leave 0..1: from 255 to 0 at t = -0.1 the value is 280.5, which would
    // wrap in 8 bits without the clamp.
    GetTarget()->SetOpacity(static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)));
}

}  // namespace engine
