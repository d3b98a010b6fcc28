/*
 * Steps the current part and, when it ends, passes its unused time to the next within the same
 * call, until a part needs more frames or the sequence is stopped.
 */
#include "platform/engine/actions/Sequence.h"

namespace engine {

void Sequence::StartWithTarget(Node* target) {
    Action::StartWithTarget(target);
    m_nIndex = 0;
    m_fOverflow = 0;
    if (!m_vtParts.empty()) m_vtParts[0]->StartWithTarget(target);
}

void Sequence::Step(double dt) {
    double remain = dt;
    while (m_nIndex < m_vtParts.size() && !IsStopped()) {
        Action& part = *m_vtParts[m_nIndex];
        part.Step(remain);
        // Checked again after the step, because a part may have run a function that stopped this
        // sequence.
        if (!part.IsDone() || IsStopped()) return;
        remain = part.Overflow();
        // A part starts only when its turn comes, so it reads the node as the part before left it.
        if (++m_nIndex < m_vtParts.size()) m_vtParts[m_nIndex]->StartWithTarget(GetTarget());
    }
    m_fOverflow = remain;
}

void Sequence::Stop() {
    Action::Stop();
    for (auto& part : m_vtParts) part->Stop();
}

}  // namespace engine
