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
    bool bTag = false;
    std::string strName;  // a name step
    int nTag = 0;         // a tag step
    int nIndex = -1;      // NAME[INDEX]: the INDEX-th (from 0) of several, in tree order
};

struct NodePath {
    std::vector<NodePathStep> vtSteps;
    bool bByText = false;      // text=TEXT (or text~=REGEX), instead of steps
    bool bRegex = false;       // text~=REGEX: the shown text holds a match of it
    std::string strShownText;  // its TEXT or REGEX
    std::string strInside;     // inside=PANEL after the path: looked for below PANEL only
    std::string strText;       // as written, for messages
};

// Parses "a/b/#3", "a/b[1]", "text=TEXT" or "text~=REGEX"; false with the reason in `error`
// for an empty step, a bad tag or index, or a bad regular expression.
bool ParseNodePath(const std::string& text, NodePath& path, std::string& error);

struct NodeLookup {
    // kAmbiguous: the path names several nodes, a script error; kSeveral: several nodes
    // show a selector's text now, which may still settle.
    enum class Outcome { kFound, kMissing, kAmbiguous, kSeveral };
    Outcome outcome = Outcome::kMissing;
    engine::Node* pNode = nullptr;
    std::string strProblem;  // for kMissing and kAmbiguous: which step and why
};

// Walks the path's steps from `root` (a text selector goes through FindNode).
NodeLookup ResolveNodePath(engine::Node& root, const NodePath& path);

}  // namespace desktop
