#pragma once
// How the window's pixels reach the screen. SDL offers two ways: its window surface, copied
// to the display as it is, or a texture of its renderer (OpenGL). Measured under a virtual
// display without a GPU (bench/render), the renderer is a software rasteriser there and the
// texture costs 2 to 4 times the direct copy; with a GPU the texture is the cheap way. So the
// texture only where OpenGL renders on a GPU. SDL's own switch, SDL_FRAMEBUFFER_ACCELERATION
// in the environment, wins over the choice.
#include <string>

namespace desktop {

enum class PresentPath { kSurface, kTexture };

struct PresentChoice {
    PresentPath path = PresentPath::kSurface;
    std::string why;  // what decided it, for the log
};

// With SDL's video running, before the window's first surface: chooses, and tells SDL.
PresentChoice ChoosePresentPath();

// "the window surface" or "a texture".
const char* PresentPathName(PresentPath path);

}  // namespace desktop
