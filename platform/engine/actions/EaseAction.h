#pragma once
// EaseAction: runs an interval action through an easing curve over the same duration
// (see Easing.h; EaseAction::BackIn and EaseAction::BackOut are the ones in use).
#include <memory>

#include "platform/engine/actions/IntervalAction.h"

namespace engine {

class EaseAction : public IntervalAction {
public:
    using Curve = float (*)(float);
    EaseAction(std::unique_ptr<IntervalAction> inner, Curve curve);

    static std::unique_ptr<EaseAction> BackIn(std::unique_ptr<IntervalAction> inner);
    static std::unique_ptr<EaseAction> BackOut(std::unique_ptr<IntervalAction> inner);

    void StartWithTarget(Node* target) override;
    void Update(float t) override { m_pInner->Update(m_curve(t)); }

private:
    std::unique_ptr<IntervalAction> m_pInner;
    Curve m_curve;
};

}  // namespace engine
