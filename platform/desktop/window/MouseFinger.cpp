/*
 * Turns mouse presses into a single touch on the dispatcher, with m_down letting a move, an end or
 * a cancel through only while a press is open.
 */
#include "platform/desktop/window/MouseFinger.h"

#include "platform/engine/loop/TouchDispatcher.h"

namespace desktop {

namespace {

// One fixed id ties begin, move and end together as the same touch.
constexpr int kMouseTouch = 0;

}  // namespace

void MouseFinger::Press(engine::Vec2 point) {
    m_down = true;
    m_touches.TouchBegan(kMouseTouch, point);
}

void MouseFinger::Drag(engine::Vec2 point) {
    if (m_down) m_touches.TouchMoved(kMouseTouch, point);
}

bool MouseFinger::Release(engine::Vec2 point, bool inside) {
    if (!m_down) return false;
    m_down = false;
    if (inside)
        m_touches.TouchEnded(kMouseTouch, point);
    else
        m_touches.TouchCanceled(kMouseTouch);
    return true;
}

void MouseFinger::Cancel() {
    if (m_down) m_touches.TouchCanceled(kMouseTouch);
    m_down = false;
}

}  // namespace desktop
