#include "platform/desktop/script/Gestures.h"

#include <algorithm>

#include "platform/desktop/script/ScriptHost.h"
#include "platform/engine/loop/TouchDispatcher.h"
#include "platform/engine/loop/UiEngine.h"

namespace desktop {

namespace {

// An id no mouse or tap uses, so a gesture never disturbs a touch in progress.
constexpr int kFingerId = -1001;
// A swipe's moves: a fifth of a second at 60 frames a second, as a brisk finger.
constexpr int kSwipeFrames = 12;
// How far off the control a cancelled release lands.
constexpr float kOffControl = 40;

}  // namespace

engine::Vec2 Gestures::SwipeEnd(engine::Vec2 from, Direction direction, float points) {
    switch (direction) {
        case Direction::kUp:
            return {from.x, from.y + points};  // design points grow upwards
        case Direction::kDown:
            return {from.x, from.y - points};
        case Direction::kLeft:
            return {from.x - points, from.y};
        case Direction::kRight:
            return {from.x + points, from.y};
    }
    return from;
}

void Gestures::MoveInFrames(engine::Vec2 from, engine::Vec2 to) {
    const double frame = m_host.Engine().GetAnimationInterval();
    for (int i = 1; i <= kSwipeFrames; ++i) {
        const float t = static_cast<float>(i) / kSwipeFrames;
        m_touches.TouchMoved(kFingerId,
                             {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        m_host.Advance(frame);
    }
}

void Gestures::Swipe(engine::Vec2 from, engine::Vec2 to) {
    m_touches.TouchBegan(kFingerId, from);
    MoveInFrames(from, to);
    m_touches.TouchEnded(kFingerId, to);
}

void Gestures::Hold(engine::Vec2 at, double seconds) {
    m_touches.TouchBegan(kFingerId, at);
    if (seconds > 0) m_host.Advance(seconds);
    m_touches.TouchEnded(kFingerId, at);
}

void Gestures::TapCancel(const engine::Rect& box, engine::Size screen) {
    const engine::Vec2 centre = box.Center();
    // Below the control, or above it when it sits at the bottom edge.
    const engine::Vec2 off =
        box.MinY() - kOffControl >= 0
            ? engine::Vec2{centre.x, box.MinY() - kOffControl}
            : engine::Vec2{centre.x, std::min(box.MaxY() + kOffControl, screen.height)};
    m_touches.TouchBegan(kFingerId, centre);
    MoveInFrames(centre, off);
    m_touches.TouchEnded(kFingerId, off);
}

}  // namespace desktop
