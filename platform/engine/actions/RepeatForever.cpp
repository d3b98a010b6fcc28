#include "platform/engine/actions/RepeatForever.h"

namespace engine {

void RepeatForever::StartWithTarget(Node* target) {
    Action::StartWithTarget(target);
    m_pInner->StartWithTarget(target);
}

void RepeatForever::Step(double dt) {
    double remain = dt;
    while (!IsStopped()) {
        m_pInner->Step(remain);
        if (!m_pInner->IsDone() || IsStopped()) return;
        const double left = m_pInner->Overflow();
        m_pInner->StartWithTarget(GetTarget());
        // An inner action that takes no time would spin here; one round per frame then.
        if (left <= 0 || left >= remain) return;
        remain = left;
    }
}

void RepeatForever::Stop() {
    Action::Stop();
    m_pInner->Stop();
}

}  // namespace engine
