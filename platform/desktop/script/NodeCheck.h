#pragma once
// NodeCheck: the node paths of a script checked against a scene (the one running, or the
// shipped layout alone, for --check) before anything runs: a layout name (every one has an
// "_") that names no node, with the closest names offered, and a path that is ambiguous
// there, with every match listed as a path that resolves. Other names wait for their
// line: the screen names the rows it adds after request keys and numbers.
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/script/Script.h"

namespace engine {
class Node;
}

namespace desktop {

// One "[FILE ]line N: SOURCE: reason" for each fault, in the script's order; a line
// repeated by repeat or run is listed once.
std::vector<std::string> CheckNodesAhead(const Script& script, engine::Node& root);

// The main screen's layout (MainScene.json) of `assets` as a tree, for checking a script
// without starting the application; null with the reason in `error`.
std::unique_ptr<engine::Node> LoadLayoutForCheck(const std::string& assets, std::string& error);

}  // namespace desktop
