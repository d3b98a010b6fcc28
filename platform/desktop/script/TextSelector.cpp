/*
 * Finds the node a script names, by its shown text, by a regular expression over that text, or by
 * its path. Text searches walk the whole tree below the root and sort the matches into shown and
 * unseen; exactly one shown match is a find, and the unseen ones serve only to explain a miss. A
 * path with a panel to look inside is resolved in two stages, the panel first and then the rest
 * below it. Problems come back as words in the lookup, ready for a failure message.
 */
#include "platform/desktop/script/TextSelector.h"

#include <functional>
#include <regex>
#include <vector>

#include "platform/desktop/script/NodeProbe.h"
#include "platform/engine/scene/Node.h"

namespace desktop {

namespace {

// A miss names a few of the nodes it saw, not a whole list of rows.
constexpr size_t kMaxListed = 6;

std::string List(const std::vector<engine::Node*>& nodes) {
    std::string out;
    // Eight nodes give six entries and then ", ...". A node without a name is listed by its kind
    // alone.
    for (size_t i = 0; i < nodes.size() && i < kMaxListed; ++i) {
        const engine::Node& node = *nodes[i];
        out +=
            (i ? ", " : "") + (node.GetName().empty() ? std::string("a ") + KindOf(node)
                                                      : node.GetName() + " (" + KindOf(node) + ")");
    }
    if (nodes.size() > kMaxListed) out += ", ...";
    return out;
}

using Matches = std::function<bool(const std::string& shown)>;

void Collect(engine::Node& node, const Matches& matches, engine::Size screen,
             std::vector<engine::Node*>& shown, std::vector<engine::Node*>& unseen) {
    // The starting node itself is not tested, only what lies below it. The walk goes on below a
    // child that does not match or is not shown, and a parent is listed before its children.
    for (const auto& child : node.GetChildren()) {
        if (std::string own; ShownText(*child, own) && matches(own))
            (IsShown(*child, screen) ? shown : unseen).push_back(child.get());
        Collect(*child, matches, screen, shown, unseen);
    }
}

NodeLookup FindByShown(engine::Node& root, const Matches& matches, const std::string& what,
                       engine::Size screen) {
    std::vector<engine::Node*> shown, unseen;
    Collect(root, matches, screen, shown, unseen);
    NodeLookup result;
    // Unseen matches do not make the result ambiguous: one shown node and three hidden ones with
    // the same text is still a find.
    if (shown.size() == 1) {
        result.outcome = NodeLookup::Outcome::kFound;
        result.node = shown[0];
        return result;
    }
    if (shown.empty()) {
        result.problem = "no shown node shows " + what;
        if (!unseen.empty()) result.problem += "; not shown: " + List(unseen);
        return result;
    }
    // No node is chosen among several, not even the first, so the script has to be more precise.
    result.outcome = NodeLookup::Outcome::kSeveral;
    result.problem =
        std::to_string(shown.size()) + " shown nodes show " + what + ": " + List(shown);
    return result;
}

}  // namespace

NodeLookup FindByShownText(engine::Node& root, const std::string& text, engine::Size screen) {
    return FindByShown(
        root, [&text](const std::string& shown) { return shown == text; }, QuotedText(text),
        screen);
}

NodeLookup FindNode(engine::Node& root, const NodePath& path, engine::Size screen) {
    if (!path.inside.empty()) {
        NodePath panel;
        // The panel is looked up as a path of a single step, and its miss is returned as it is, so
        // the message speaks of the panel and not of the node wanted inside it.
        panel.steps = {NodePathStep{false, path.inside, 0, -1}};
        const NodeLookup inside = ResolveNodePath(root, panel);
        if (!inside.node) return inside;
        NodePath within = path;
        // Without this the call below would look for the panel inside itself and recurse again.
        within.inside.clear();
        return FindNode(*inside.node, within, screen);
    }
    if (path.byRegex) {
        // Checked when the line was read; ${NAME} in it may still make it bad.
        std::regex pattern;
        try {
            // Compiled on each lookup, since the text may differ once its variables are in place.
            // A bad pattern becomes a lookup with a problem and no node instead of an exception.
            pattern = std::regex(path.shownText);
        } catch (const std::regex_error&) {
            return NodeLookup{
                NodeLookup::Outcome::kAmbiguous, nullptr,
                "text~= expects a regular expression, not \"" + path.shownText + "\""};
        }
        // The search accepts a match anywhere in the text: 5 also finds "15", while ^5$ does not.
        // The lambda may hold pattern by reference because the search is over before this returns.
        return FindByShown(
            root,
            [&pattern](const std::string& shown) { return std::regex_search(shown, pattern); },
            "a text matching /" + path.shownText + "/", screen);
    }
    return path.byText ? FindByShownText(root, path.shownText, screen)
                       : ResolveNodePath(root, path);
}

}  // namespace desktop
