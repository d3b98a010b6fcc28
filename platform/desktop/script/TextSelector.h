#pragma once
// TextSelector: a node named by what the operator reads on it. "text=TEXT" is the one
// shown node (NodeProbe's IsShown) whose shown text is exactly TEXT; none or several is
// a miss whose problem lists what was found. UI thread only.
#include <string>

#include "platform/desktop/script/NodePath.h"
#include "platform/engine/geometry/Size.h"

namespace desktop {

NodeLookup FindByShownText(engine::Node& root, const std::string& text, engine::Size screen);

// The node a script's NODE names: a text selector, or the path's steps.
NodeLookup FindNode(engine::Node& root, const NodePath& path, engine::Size screen);

}  // namespace desktop
