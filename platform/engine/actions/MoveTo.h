#pragma once
// MoveTo: moves the node's position in a straight line to a point; lands on it exactly.
#include "platform/engine/actions/IntervalAction.h"
#include "platform/engine/geometry/Vec2.h"

namespace engine {

class MoveTo : public IntervalAction {
public:
    MoveTo(float duration, Vec2 end) : IntervalAction(duration), m_end(end) {}
    void StartWithTarget(Node* target) override;
    void Update(float t) override;

private:
    Vec2 m_start;
    Vec2 m_end;
};

}  // namespace engine
