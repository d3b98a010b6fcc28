/*
 * Adds up frame times and hands them to Update as progress, keeping the time beyond the end for
 * whoever runs the next action.
 */
#include "platform/engine/actions/IntervalAction.h"

namespace engine {

void IntervalAction::StartWithTarget(Node* target) {
    Action::StartWithTarget(target);
    m_fElapsed = 0;
    m_fOverflow = 0;
    m_bDone = false;
}

void IntervalAction::Step(double dt) {
    if (m_bDone || IsStopped()) return;
    m_fElapsed += dt;
    // A zero duration ends here on its first step, so the division below never meets it. With 0.5
    // s and 0.53 s elapsed, 0.03 s is left over.
    if (m_fElapsed >= m_fDuration) {
        m_bDone = true;
        m_fOverflow = m_fElapsed - m_fDuration;
        Update(1.0f);
        return;
    }
    Update(static_cast<float>(m_fElapsed / m_fDuration));
}

}  // namespace engine
