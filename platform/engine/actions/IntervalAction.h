#pragma once
// IntervalAction: an action over a fixed duration; subclasses map progress t (0..1) to
// their node in Update. Progress reaches exactly 1 on the frame the duration is used up.
#include "platform/engine/schedule/Action.h"

namespace engine {

class IntervalAction : public Action {
public:
    explicit IntervalAction(float duration) : m_fDuration(duration > 0 ? duration : 0) {}

    float GetDuration() const { return m_fDuration; }
    void StartWithTarget(Node* target) override;
    void Step(double dt) override;
    bool IsDone() const override { return m_bDone; }
    double Overflow() const override { return m_fOverflow; }
    // Applies progress t to the target.
    virtual void Update(float t) = 0;

private:
    float m_fDuration;
    double m_fElapsed = 0;
    double m_fOverflow = 0;
    bool m_bDone = false;
};

}  // namespace engine
