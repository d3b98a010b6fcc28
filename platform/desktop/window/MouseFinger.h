#pragma once
// MouseFinger: the window's left mouse button as the one finger on the screen. A press puts
// it down on the scene, a drag moves it, the release lifts it (cancelled when the button
// comes up outside the window); whatever takes the mouse from the application while it is
// down (the inspector, the background) cancels the touch. UI thread only.
#include "platform/engine/geometry/Vec2.h"

namespace engine {
class TouchDispatcher;
}

namespace desktop {

class MouseFinger {
public:
    explicit MouseFinger(engine::TouchDispatcher& touches) : m_touches(touches) {}

    bool IsDown() const { return m_down; }
    void Press(engine::Vec2 point);
    // Nothing unless it is down.
    void Drag(engine::Vec2 point);
    // False when it was not down: no touch ended.
    bool Release(engine::Vec2 point, bool inside);
    // Lifts off the application without a touch: the touch is cancelled.
    void Cancel();

private:
    engine::TouchDispatcher& m_touches;
    bool m_down = false;
};

}  // namespace desktop
