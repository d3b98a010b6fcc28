#pragma once
// NodePath: how a script names a node. Steps separated by "/" from the scene's root: a
// name step is the one node of that name anywhere below the previous step, a "#TAG" step
// the one direct child with that tag. A name unique in the scene is a path of one step.
// Rows are named after server data (request keys, numbers), which may equal a layout
// name: a name step looks into the rows of a list below the previous step only when
// nothing outside them has the name, so the layout's paths resolve as they did before
// the rows came. "text=TEXT" names the one shown node showing TEXT (TextSelector).
#include <string>
#include <vector>

namespace engine {
class Node;
}

namespace desktop {

struct NodePathStep {
    bool byTag = false;
    std::string name;  // a name step
    int tag = 0;       // a tag step
    int index = -1;    // NAME[INDEX]: the INDEX-th (from 0) of several, in tree order
};

struct NodePath {
    std::vector<NodePathStep> steps;
    bool byText = false;    // text=TEXT (or text~=REGEX), instead of steps
    bool byRegex = false;   // text~=REGEX: the shown text holds a match of it
    std::string shownText;  // its TEXT or REGEX
    std::string inside;     // inside=PANEL after the path: looked for below PANEL only
    std::string text;       // as written, for messages
};

// Parses "a/b/#3", "a/b[1]", "text=TEXT" or "text~=REGEX"; false with the reason in `error`
// for an empty step, a bad tag or index, or a bad regular expression.
bool ParseNodePath(const std::string& text, NodePath& path, std::string& error);

struct NodeLookup {
    // kAmbiguous: the path names several nodes, a script error; kSeveral: several nodes
    // show a selector's text now, which may still settle.
    enum class Outcome { kFound, kMissing, kAmbiguous, kSeveral };
    Outcome outcome = Outcome::kMissing;
    engine::Node* node = nullptr;
    std::string problem;  // for kMissing and kAmbiguous: which step and why
};

// Walks the path's steps from `root` (a text selector goes through FindNode).
NodeLookup ResolveNodePath(engine::Node& root, const NodePath& path);

}  // namespace desktop
