/*
 * Picks the look to draw; being dim outranks being held.
 */
#include "platform/engine/scene/Button.h"

namespace engine {

const Look& Button::GetCurrentLook() const {
    if (!IsBright()) return m_disabled;
    return IsHighlighted() ? m_pressed : m_normal;
}

}  // namespace engine
