#pragma once
// ScreenSize: the screen's size in pixels as command lines write it ("540x960"): the
// application's --size, the suite runner's, and the name of a baseline folder.
#include <string>

namespace desktop {

// The largest side, in pixels, of the window and of the headless screen: a frame of that
// size already takes 256 MB.
inline constexpr int kMaxScreenSide = 8192;

// "WxH", each side 1 to kMaxScreenSide; false for anything else.
bool ParseScreenSize(const std::string& text, int& width, int& height);

std::string ScreenSizeText(int width, int height);

}  // namespace desktop
