/*
 * Parses the text of a node path and finds the node it leads to. ParseNodePath splits the text
 * into steps, or keeps it whole for the text= and text~= forms, which get no steps. Resolve walks
 * the steps from the root, and each must leave exactly one node before the next starts from it.
 * For an ambiguous step it calls PathThatResolves, which calls Resolve again to try out longer
 * paths.
 */
#include "platform/desktop/script/NodePath.h"

#include <charconv>
#include <regex>

#include "platform/engine/scene/ListView.h"

namespace desktop {

namespace {

// Below `node`; into the rows of lists only when `intoRows`.
void CollectByName(engine::Node& node, const std::string& name, bool intoRows,
                   std::vector<engine::Node*>& found) {
    for (const auto& child : node.GetChildren()) {
        if (child->GetName() == name) found.push_back(child.get());
        // A list can itself be a match; only what lies below it is held back. Since the test is
        // made on children, a search that starts at a list does look inside it.
        if (intoRows || !dynamic_cast<engine::ListView*>(child.get()))
            CollectByName(*child, name, intoRows, found);
    }
}

std::string StepText(const NodePathStep& step) {
    return step.byTag ? "#" + std::to_string(step.tag) : step.name;
}

// The whole range must be one number of 0 or more: 2x, -1 and an empty range are refused, as is a
// number too large for int.
bool ParseWhole(const char* first, const char* last, int& n) {
    auto [end, problem] = std::from_chars(first, last, n);
    return first != last && problem == std::errc() && end == last && n >= 0;
}

// At most this many matches of an ambiguous step are listed.
constexpr size_t kMaxListed = 8;

NodeLookup Resolve(engine::Node& root, const NodePath& path, bool listMatches);

// A path that resolves to `node` alone, for listing the matches of an ambiguous step:
// the nearest named ancestor that singles it out, then its own step.
std::string PathThatResolves(engine::Node& root, engine::Node& node, const NodePathStep& step) {
    // Walks outwards from the parent and stops before the root, which a search below the root
    // cannot find by name.
    for (const engine::Node* at = node.GetParent(); at && at != &root; at = at->GetParent()) {
        if (at->GetName().empty()) continue;
        NodePath path;
        path.steps = {NodePathStep{false, at->GetName(), 0, -1}, step};
        // Matches are not listed in this trial, which keeps the two functions from calling each
        // other without end.
        const NodeLookup lookup = Resolve(root, path, false);
        if (lookup.node == &node) return at->GetName() + "/" + StepText(step);
    }
    const engine::Node* parent = node.GetParent();
    return StepText(step) + " (under " +
           (parent && !parent->GetName().empty() ? parent->GetName()
                                                 : std::string("an unnamed node")) +
           ")";
}

NodeLookup Resolve(engine::Node& root, const NodePath& path, bool listMatches) {
    NodeLookup result;
    engine::Node* at = &root;
    std::string where = "the scene";
    for (const NodePathStep& step : path.steps) {
        std::vector<engine::Node*> found;
        if (step.byTag) {
            // A tag is compared with direct children alone, while a name is sought at every depth.
            for (const auto& child : at->GetChildren())
                if (child->GetTag() == step.tag) found.push_back(child.get());
        } else {
            CollectByName(*at, step.name, false, found);
            // Rows of lists are searched only when nothing outside them has the name, so a node
            // outside a list wins over a row's node of the same name instead of making the step
            // ambiguous.
            if (found.empty()) CollectByName(*at, step.name, true, found);
        }
        if (step.index >= 0 && !found.empty()) {
            // Indexes count from 0 in tree order, parents before their children: with 3 matches
            // [2] picks the last and [3] is refused.
            if (static_cast<size_t>(step.index) >= found.size()) {
                result.problem = "no node " + StepText(step) + "[" + std::to_string(step.index) +
                                 "] in " + where + ": " + std::to_string(found.size()) +
                                 " of that name";
                return result;
            }
            found = {found[static_cast<size_t>(step.index)]};
        }
        if (found.size() != 1) {
            result.outcome =
                found.empty() ? NodeLookup::Outcome::kMissing : NodeLookup::Outcome::kAmbiguous;
            result.problem = found.empty() ? "no node " + StepText(step) + " in " + where
                                           : std::to_string(found.size()) + " nodes " +
                                                 StepText(step) + " in " + where;
            // Two okBtn nodes under popupA and popupB, say, are reported as "2 nodes okBtn in the
            // scene: popupA/okBtn, popupB/okBtn".
            for (size_t i = 0; listMatches && i < found.size() && i < kMaxListed; ++i)
                result.problem += (i ? ", " : ": ") + PathThatResolves(root, *found[i], step);
            if (listMatches && found.size() > kMaxListed) result.problem += ", ...";
            return result;
        }
        at = found[0];
        where = StepText(step);
    }
    // A path without steps arrives here at once and gives the root itself.
    result.outcome = NodeLookup::Outcome::kFound;
    result.node = at;
    return result;
}

}  // namespace

bool ParseNodePath(const std::string& text, NodePath& path, std::string& error) {
    // Clears what an earlier parse left. When parsing fails, the path can still hold the steps
    // read before the bad one, so use it only after true.
    path = {};
    path.text = text;
    if (text.starts_with("text=")) {
        path.byText = true;
        // All that follows the prefix is taken as it is, so a slash in the text does not split it.
        path.shownText = text.substr(5);
        if (!path.shownText.empty()) return true;
        error = "text= expects the TEXT a node shows";
        return false;
    }
    if (text.starts_with("text~=")) {
        path.byText = path.byRegex = true;
        path.shownText = text.substr(6);
        try {
            // Built only to have the pattern's syntax checked, as the constructor throws on a bad
            // one; the path keeps the pattern as text.
            std::regex check(path.shownText);
        } catch (const std::regex_error& problem) {
            error = "text~= expects a regular expression, not \"" + path.shownText + "\"";
            return false;
        }
        if (!path.shownText.empty()) return true;
        error = "text~= expects the REGEX a node's text matches";
        return false;
    }
    size_t start = 0;
    while (true) {
        const size_t slash = text.find('/', start);
        // On the last step slash is npos and the count is far too large, which substr cuts to the
        // end of the text.
        const std::string part = text.substr(start, slash - start);
        // Refuses an empty path as well as a leading, doubled or trailing slash.
        if (part.empty()) {
            error = "empty step in node path \"" + text + "\"";
            return false;
        }
        NodePathStep step;
        if (part[0] == '#') {
            step.byTag = true;
            const char* first = part.data() + 1;
            const char* last = part.data() + part.size();
            // Unlike an index, a tag may be negative: #-1 is accepted, #3x is not.
            auto [end, problem] = std::from_chars(first, last, step.tag);
            if (first == last || problem != std::errc() || end != last) {
                error = "bad tag \"" + part + "\" in node path \"" + text + "\"";
                return false;
            }
        } else {
            step.name = part;
            if (part.back() == ']') {
                // For row[2] the name becomes row and the index 2; a bracket at the very start is
                // refused, since no name would be left.
                const size_t open = part.rfind('[');
                if (open == std::string::npos || open == 0 ||
                    !ParseWhole(part.data() + open + 1, part.data() + part.size() - 1,
                                step.index)) {
                    error = "bad index \"" + part + "\" in node path \"" + text + "\"";
                    return false;
                }
                step.name = part.substr(0, open);
            }
        }
        path.steps.push_back(std::move(step));
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

NodeLookup ResolveNodePath(engine::Node& root, const NodePath& path) {
    return Resolve(root, path, true);
}

}  // namespace desktop
