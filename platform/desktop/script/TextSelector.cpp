#include "platform/desktop/script/TextSelector.h"

#include <vector>

#include "platform/desktop/script/NodeProbe.h"
#include "platform/engine/scene/Node.h"

namespace desktop {

namespace {

// A miss names a few of the nodes it saw, not a whole list of rows.
constexpr size_t kMaxListed = 6;

void Collect(engine::Node& node, const std::string& text, engine::Size screen,
             std::vector<engine::Node*>& shown, std::vector<engine::Node*>& unseen) {
    for (const auto& child : node.GetChildren()) {
        if (std::string own; ShownText(*child, own) && own == text)
            (IsShown(*child, screen) ? shown : unseen).push_back(child.get());
        Collect(*child, text, screen, shown, unseen);
    }
}

std::string List(const std::vector<engine::Node*>& nodes) {
    std::string out;
    for (size_t i = 0; i < nodes.size() && i < kMaxListed; ++i) {
        const engine::Node& node = *nodes[i];
        out +=
            (i ? ", " : "") + (node.GetName().empty() ? std::string("a ") + KindOf(node)
                                                      : node.GetName() + " (" + KindOf(node) + ")");
    }
    if (nodes.size() > kMaxListed) out += ", ...";
    return out;
}

}  // namespace

NodeLookup FindByShownText(engine::Node& root, const std::string& text, engine::Size screen) {
    std::vector<engine::Node*> shown, unseen;
    Collect(root, text, screen, shown, unseen);
    NodeLookup result;
    if (shown.size() == 1) {
        result.outcome = NodeLookup::Outcome::kFound;
        result.pNode = shown[0];
        return result;
    }
    if (shown.empty()) {
        result.strProblem = "no shown node shows " + QuotedText(text);
        if (!unseen.empty()) result.strProblem += "; not shown: " + List(unseen);
        return result;
    }
    result.outcome = NodeLookup::Outcome::kSeveral;
    result.strProblem =
        std::to_string(shown.size()) + " shown nodes show " + QuotedText(text) + ": " + List(shown);
    return result;
}

NodeLookup FindNode(engine::Node& root, const NodePath& path, engine::Size screen) {
    return path.bByText ? FindByShownText(root, path.strShownText, screen)
                        : ResolveNodePath(root, path);
}

}  // namespace desktop
