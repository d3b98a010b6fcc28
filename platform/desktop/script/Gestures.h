#pragma once
// Gestures: a finger through the touch dispatcher, as a phone delivers it: down, moves
// one a frame (the engine's clock stepping by a frame between them), up. Whatever lies
// above the point where the finger goes down takes the touch. UI thread only.
#include "platform/desktop/script/Script.h"
#include "platform/engine/geometry/Rect.h"

namespace engine {
class TouchDispatcher;
}

namespace desktop {

class ScriptHost;

// A swipe moves the finger this far unless the script says how far (design points).
constexpr float kDefaultSwipePoints = 300;

class Gestures {
public:
    Gestures(engine::TouchDispatcher& touches, ScriptHost& host)
        : m_touches(touches), m_host(host) {}

    // Down at `from`, moves in frame steps to `to`, up there.
    void Swipe(engine::Vec2 from, engine::Vec2 to);
    // Down at `at`, the clock runs `seconds`, up at the same point.
    void Hold(engine::Vec2 at, double seconds);
    // Down at the box's centre, moves off the box, up there: the release a control
    // hears as canceled.
    void TapCancel(const engine::Rect& box, engine::Size screen);

    // Where a finger moving `points` in `direction` from `from` ends.
    static engine::Vec2 SwipeEnd(engine::Vec2 from, Direction direction, float points);

private:
    void MoveInFrames(engine::Vec2 from, engine::Vec2 to);

    engine::TouchDispatcher& m_touches;
    ScriptHost& m_host;
};

}  // namespace desktop
