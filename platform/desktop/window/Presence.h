#pragma once
// Presence: where the application is for the host. In front; in the background (a script's
// background, the window minimised); or away on a call, the dialer holding it until the call
// ends and then giving it back. Each change says which of the application's hooks it calls
// for, so the hooks alternate: one background for each time it leaves the front, one
// foreground for each return. UI thread only.
namespace desktop {

class Presence {
public:
    enum class State { kFront, kBackground, kDialing };
    // What the application is to be told after a change.
    enum class Hook { kNone, kEnterBackground, kEnterForeground };

    State Get() const { return m_state; }
    // The application's background hook ran last.
    bool IsAway() const { return m_state != State::kFront; }
    bool IsDialing() const { return m_state == State::kDialing; }
    // While dialing: when the dialer gives the application back, on the application's clock.
    double CallEnds() const { return m_callEnds; }

    // A script's background: the application leaves the front (on a call it is away already).
    Hook ToBackground();
    // A script's foreground: the user comes back to the application, from the dialer too.
    Hook ToFront();
    // The window minimised and restored: as a script's background and foreground, except
    // that on a call they change nothing, the dialer holding the screen.
    Hook WindowMinimised();
    Hook WindowRestored();
    // The dialer takes the screen until `until`; another call while dialing moves the end.
    Hook Dial(double until);
    // The time is `now`: a call over by then gives the application back.
    Hook Tick(double now);

private:
    State m_state = State::kFront;
    double m_callEnds = 0;
};

}  // namespace desktop
