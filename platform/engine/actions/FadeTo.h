#pragma once
// FadeTo: changes the node's opacity from its current value to a target;
// FadeTo::In fades to fully opaque, FadeTo::Out to fully transparent.
#include <cstdint>
#include <memory>

#include "platform/engine/actions/IntervalAction.h"

namespace engine {

class FadeTo : public IntervalAction {
public:
    FadeTo(float duration, uint8_t opacity) : IntervalAction(duration), m_nTo(opacity) {}
    static std::unique_ptr<FadeTo> In(float duration) {
        return std::make_unique<FadeTo>(duration, 255);
    }
    static std::unique_ptr<FadeTo> Out(float duration) {
        return std::make_unique<FadeTo>(duration, 0);
    }

    void StartWithTarget(Node* target) override;
    void Update(float t) override;

private:
    uint8_t m_nFrom = 255;
    uint8_t m_nTo;
};

}  // namespace engine
