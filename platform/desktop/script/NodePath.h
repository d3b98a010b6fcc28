#pragma once
// NodePath: how a script names a node. Steps separated by "/" from the scene's root: a
// name step is the one node of that name anywhere below the previous step, a "#TAG" step
// the one direct child with that tag. A name unique in the scene is a path of one step.
#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace desktop {

struct NodePathStep {
    bool bTag = false;
    std::string strName;  // a name step
    int nTag = 0;         // a tag step
};

struct NodePath {
    std::vector<NodePathStep> vtSteps;
    std::string strText;  // as written, for messages
};

// Parses "a/b/#3"; false with the reason in `error` for an empty step or a bad tag.
bool ParseNodePath(const std::string& text, NodePath& path, std::string& error);

struct NodeLookup {
    enum class Outcome { kFound, kMissing, kAmbiguous };
    Outcome outcome = Outcome::kMissing;
    engine::Node* pNode = nullptr;
    std::string strProblem;  // for kMissing and kAmbiguous: which step and why
};

// Walks the path from `root`.
NodeLookup ResolveNodePath(engine::Node& root, const NodePath& path);

}  // namespace desktop
