/*
 * Builds the path of a baseline image, turns a node's box into whole pixels and searches a tree
 * for a visible node with a running action.
 */
#include "platform/desktop/script/ScreenBaseline.h"

#include <algorithm>
#include <cmath>

#include "platform/desktop/script/ScreenSize.h"
#include "platform/engine/scene/Node.h"

namespace desktop {

namespace {

bool IsHiddenHere(const engine::Node& node) {
    return !node.IsVisible() || node.GetOpacity() == 0;
}

}  // namespace

std::filesystem::path BaselineFile(const std::string& scriptFile, int width, int height,
                                   const std::string& name) {
    return std::filesystem::path(scriptFile).parent_path() / "baselines" /
           ScreenSizeText(width, height) / (name + ".png");
}

baseline::MaskBox PixelBox(const engine::Node& node, const engine::ShowAll& showAll) {
    const engine::Rect box = node.GetWorldBoundingBox();
    // Design space counts up from the bottom, pixels down from the top.
    const int left = static_cast<int>(std::floor(showAll.PixelX(box.MinX())));
    // Each edge is rounded outward before the size is taken: edges at 10.4 and 20.2 give left 10
    // and width 21 - 10 = 11. Rounding up the width of 9.8 alone would end the box at 20.
    const int top = static_cast<int>(std::floor(showAll.PixelY(box.MaxY())));
    return {left, top, static_cast<int>(std::ceil(showAll.PixelX(box.MaxX()))) - left,
            static_cast<int>(std::ceil(showAll.PixelY(box.MinY()))) - top};
}

const engine::Node* FindMovingNode(const engine::Node& node,
                                   const std::vector<const engine::Node*>& masked) {
    // Returning here skips the whole subtree, so children of a hidden or masked node are not
    // visited and need no look at their ancestors.
    if (IsHiddenHere(node) || std::find(masked.begin(), masked.end(), &node) != masked.end())
        return nullptr;
    if (node.GetNumberOfRunningActions() > 0) return &node;
    for (const auto& child : node.GetChildren())
        if (const engine::Node* moving = FindMovingNode(*child, masked)) return moving;
    return nullptr;
}

}  // namespace desktop
