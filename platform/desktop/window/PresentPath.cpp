/*
 * Chooses how frames are presented through a chain of checks, the cheap ones first: the
 * environment, the render nodes under /dev/dri, then the renderer name read through a hidden
 * OpenGL window. The first check that settles the matter also supplies the reason text. The
 * outcome is then handed to SDL as a hint.
 */
#include "platform/desktop/window/PresentPath.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace desktop {

namespace {

// The names Mesa's software rasterisers give themselves.
bool IsSoftwareRenderer(std::string_view name) {
    for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "swrast"})
        if (name.find(soft) != std::string_view::npos) return true;
    return false;
}

// A GPU shows itself as a DRM render node; a machine without one needs no probe.
bool HasRenderNode() {
    std::error_code error;
    // With the error code passed in, a missing /dev/dri gives an empty range instead of an
    // exception, and the answer is false.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().starts_with("renderD")) return true;
    return false;
}

// The OpenGL renderer's name, from a hidden window of its own; empty when none starts.
std::string OpenGlRenderer() {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!probe) return {};
    std::string name;
    if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
        using GetString = const unsigned char* (*)(unsigned);
        constexpr unsigned kGlRenderer = 0x1F01;
        if (auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
            if (const unsigned char* text = get(kGlRenderer))
                name = reinterpret_cast<const char*>(text);
        // The name is already copied out, since the driver's string belongs to the context; the
        // context goes before its window.
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(probe);
    return name;
}

PresentChoice Choose() {
    if (const char* forced = std::getenv("SDL_FRAMEBUFFER_ACCELERATION")) {
        const std::string_view value = forced;
        // Just these three values turn the texture off; another one, such as "1" or "opengl",
        // selects it.
        const bool off = value == "0" || value == "false" || value == "software";
        return {off ? PresentPath::kSurface : PresentPath::kTexture,
                "SDL_FRAMEBUFFER_ACCELERATION=" + std::string(value)};
    }
    if (!HasRenderNode()) return {PresentPath::kSurface, "no GPU: no render node"};
    const std::string renderer = OpenGlRenderer();
    if (renderer.empty()) return {PresentPath::kSurface, "no OpenGL"};
    if (IsSoftwareRenderer(renderer))
        return {PresentPath::kSurface, "no GPU: OpenGL renders in software, " + renderer};
    return {PresentPath::kTexture, "GPU: " + renderer};
}

}  // namespace

PresentChoice ChoosePresentPath() {
    PresentChoice choice = Choose();
    // SDL_SetHint has normal priority and does not override an environment variable of the same
    // name, so a forced value stays as the user wrote it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION,
                choice.path == PresentPath::kTexture ? "1" : "0");
    return choice;
}

const char* PresentPathName(PresentPath path) {
    return path == PresentPath::kTexture ? "a texture" : "the window surface";
}

}  // namespace desktop
