#pragma once
// The kinds of touch a widget's listener hears: began, moved, ended (released inside
// the widget) and canceled (released outside it, or the touch was called off).

namespace engine {

enum class TouchEventType { kBegan, kMoved, kEnded, kCanceled };

}  // namespace engine
