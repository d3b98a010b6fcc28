#pragma once
// The screen's design resolution: the point space in which the main screen's layout
// (assets/MainScene.json, its "designSize") is made, shown whole on any frame ("show all").
// Written here alone; what draws or measures on the screen takes it from the view
// (View::GetShowAll).
#include "platform/engine/geometry/Size.h"

inline constexpr engine::Size kDesignSize{1080, 1920};
