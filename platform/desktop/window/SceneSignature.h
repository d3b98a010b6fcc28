#pragma once
// SceneSignature: a hash of everything the renderer draws from a tree (geometry, looks,
// texts, states), so the desktop loop draws a frame only when the picture changed.
#include <cstdint>

namespace engine {
class Node;
}

namespace desktop {

uint64_t SceneSignature(engine::Node& root);

}  // namespace desktop
