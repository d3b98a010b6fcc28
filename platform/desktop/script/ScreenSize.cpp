/*
 * Reads and writes a screen size as text, in one shared format.
 */
#include "platform/desktop/script/ScreenSize.h"

#include <charconv>

namespace desktop {

bool ParseScreenSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    const char* end = text.data() + text.size();
    int w = 0, h = 0;
    const auto wide = std::from_chars(text.data(), text.data() + x, w);
    const auto high = std::from_chars(text.data() + x + 1, end, h);
    // Each number must fill its side, so "540x960x2" fails; the outputs are written only after all
    // checks.
    if (wide.ec != std::errc() || wide.ptr != text.data() + x || high.ec != std::errc() ||
        high.ptr != end || w <= 0 || h <= 0 || w > kMaxScreenSide || h > kMaxScreenSide)
        return false;
    width = w;
    height = h;
    return true;
}

std::string ScreenSizeText(int width, int height) {
    // BaselineFile names folders with this, so another format would miss existing baselines.
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace desktop
