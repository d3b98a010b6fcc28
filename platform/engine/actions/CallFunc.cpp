#include "platform/engine/actions/CallFunc.h"

namespace engine {

void CallFunc::StartWithTarget(Node* target) {
    Action::StartWithTarget(target);
    m_bDone = false;
}

void CallFunc::Step(double dt) {
    if (m_bDone || IsStopped()) return;
    m_bDone = true;  // before the call, so a re-entrant step cannot call twice
    m_fOverflow = dt;
    if (m_function) m_function();
}

}  // namespace engine
