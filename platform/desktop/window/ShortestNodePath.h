#pragma once
// ShortestNodePath: the node path a flow would write for a node, as the inspector shows it.
#include <string>

namespace engine {
class Node;
}

namespace desktop {

// The shortest path that the scripts' resolver takes from `root` to exactly `node`:
// fewest steps, then fewest tag steps, then anchors nearest the root. Empty when none
// does: the root itself, a node outside it, or one that no writable name or tag singles
// out.
std::string ShortestNodePath(engine::Node& root, engine::Node& node);

}  // namespace desktop
