/*
 * Drives an inner interval action from this action's own clock: the inner one is started but never
 * stepped, and receives only curved progress through Update.
 */
#include "platform/engine/actions/EaseAction.h"

#include "platform/engine/actions/Easing.h"

namespace engine {

// The duration is read while inner still holds the action, because the base class is initialised
// before the member that takes it over.
EaseAction::EaseAction(std::unique_ptr<IntervalAction> inner, Curve curve)
    : IntervalAction(inner->GetDuration()), m_pInner(std::move(inner)), m_curve(curve) {}

std::unique_ptr<EaseAction> EaseAction::BackIn(std::unique_ptr<IntervalAction> inner) {
    return std::make_unique<EaseAction>(std::move(inner), &EaseBackInCurve);
}

std::unique_ptr<EaseAction> EaseAction::BackOut(std::unique_ptr<IntervalAction> inner) {
    return std::make_unique<EaseAction>(std::move(inner), &EaseBackOutCurve);
}

void EaseAction::StartWithTarget(Node* target) {
    IntervalAction::StartWithTarget(target);
    // The inner action takes its start values from the node here, so Update must not reach it
    // earlier.
    m_pInner->StartWithTarget(target);
}

}  // namespace engine
