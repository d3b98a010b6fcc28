#pragma once
// Horizontal alignment of a text inside its node.

namespace engine {

enum class TextAlign { kLeft, kCenter, kRight };

}  // namespace engine
