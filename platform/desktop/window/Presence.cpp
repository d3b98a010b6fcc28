/*
 * Each change is checked against the current state, and a hook is returned only when the
 * application crosses between front and away.
 */
#include "platform/desktop/window/Presence.h"

namespace desktop {

Presence::Hook Presence::ToBackground() {
    if (m_state != State::kFront) return Hook::kNone;
    m_state = State::kBackground;
    return Hook::kEnterBackground;
}

Presence::Hook Presence::ToFront() {
    if (m_state == State::kFront) return Hook::kNone;
    m_state = State::kFront;
    return Hook::kEnterForeground;
}

Presence::Hook Presence::WindowMinimised() {
    return m_state == State::kDialing ? Hook::kNone : ToBackground();
}

Presence::Hook Presence::WindowRestored() {
    return m_state == State::kDialing ? Hook::kNone : ToFront();
}

Presence::Hook Presence::Dial(double until) {
    // Read before the state is overwritten: a call dialed while already away returns kNone.
    const bool wasFront = m_state == State::kFront;
    m_state = State::kDialing;
    m_callEnds = until;
    return wasFront ? Hook::kEnterBackground : Hook::kNone;
}

Presence::Hook Presence::Tick(double now) {
    // After Dial(10), Tick(9.9) returns kNone and Tick(10) gives the front back.
    if (m_state != State::kDialing || now < m_callEnds) return Hook::kNone;
    return ToFront();
}

}  // namespace desktop
