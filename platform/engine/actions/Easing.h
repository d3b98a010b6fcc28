#pragma once
// Easing curves as pure functions of progress t in [0, 1]: Penner's back easings with
// the usual overshoot. Both end points are exact.
namespace engine {

inline constexpr float kBackOvershoot = 1.70158f;

// Pulls back below 0 first, then accelerates to 1.
inline float EaseBackInCurve(float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    return t * t * ((kBackOvershoot + 1) * t - kBackOvershoot);
}

// Overshoots past 1, then settles on 1.
inline float EaseBackOutCurve(float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    const float u = t - 1;
    return u * u * ((kBackOvershoot + 1) * u + kBackOvershoot) + 1;
}

}  // namespace engine
