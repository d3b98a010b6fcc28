#pragma once
// The screen's design resolution: the point space in which the main screen's layout
// (assets/MainScene.json, its "designSize") is made, shown whole on any frame ("show all").
// Written here alone; what draws or measures on the screen takes it from the view
// (View::GetShowAll).
#include "platform/engine/geometry/Size.h"
#include "platform/engine/geometry/Vec2.h"

inline constexpr engine::Size kDesignSize{1080, 1920};

// Where a panel or popup waits while it is not shown: one design width to the left, out of
// the frame; it slides from there to (0, 0) and back.
inline constexpr engine::Vec2 kParkedPosition{-kDesignSize.width, 0};
