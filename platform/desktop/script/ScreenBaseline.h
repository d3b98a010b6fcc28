#pragma once
// ScreenBaseline: what expect-screenshot asks of the scene and the files beside the runner:
// where a flow keeps its baselines, a masked node's box in pixels, and whether the screen
// has settled enough to be compared. UI thread only.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop/baseline/Comparison.h"
#include "platform/engine/geometry/ShowAll.h"

namespace engine {
class Node;
}  // namespace engine

namespace desktop {

// baselines/WxH/NAME.png in the folder of the script file (the working folder for a
// script given as text): one set of baselines per screen size.
std::filesystem::path BaselineFile(const std::string& scriptFile, int width, int height,
                                   const std::string& name);

// The node's box on the screen as drawn through the view's show-all mapping, widened to
// whole pixels.
baseline::MaskBox PixelBox(const engine::Node& node, const engine::ShowAll& showAll);

// A node that moves where it can be seen: an action runs on it, it is not hidden (it and
// its ancestors visible and not transparent) and it lies in none of the masked nodes
// (a turning spinner under a mask, or hidden, does not keep the screen from settling).
// Null when nothing does.
const engine::Node* FindMovingNode(const engine::Node& root,
                                   const std::vector<const engine::Node*>& masked);

}  // namespace desktop
