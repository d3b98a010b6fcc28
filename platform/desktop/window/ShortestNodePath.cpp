#include "platform/desktop/window/ShortestNodePath.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/desktop/script/NodePath.h"
#include "platform/engine/scene/Node.h"

namespace desktop {

namespace {

struct Route {
    size_t steps = 0, tags = 0;
    std::string text;

    bool Beats(const Route& other) const {
        return steps != other.steps ? steps < other.steps : tags < other.tags;
    }
};

// A step a script line can hold (its words end at blanks) that the resolver takes from
// `from` to `to`, and to nothing else.
bool Leads(engine::Node& from, const std::string& step, const engine::Node& to) {
    if (step.find_first_of(" \t\r\n") != std::string::npos) return false;
    NodePath path;
    std::string error;
    if (!ParseNodePath(step, path, error) || path.steps.size() != 1) return false;
    const NodeLookup lookup = ResolveNodePath(from, path);
    return lookup.outcome == NodeLookup::Outcome::kFound && lookup.node == &to;
}

}  // namespace

std::string ShortestNodePath(engine::Node& root, engine::Node& node) {
    // Every step ends on an ancestor of the node (a name step goes below, a tag step one
    // level down), so a path is a walk down this chain.
    std::vector<engine::Node*> chain;
    for (engine::Node* at = &node; at != &root; at = at->GetParent()) {
        if (!at) return {};
        chain.push_back(at);
    }
    chain.push_back(&root);
    std::reverse(chain.begin(), chain.end());

    std::vector<std::optional<Route>> best(chain.size());
    best[0] = Route{};
    for (size_t i = 1; i < chain.size(); ++i) {
        engine::Node& to = *chain[i];
        for (size_t j = 0; j < i; ++j) {
            if (!best[j]) continue;
            auto offer = [&](const std::string& step, bool tag) {
                if (!Leads(*chain[j], step, to)) return;
                Route route{best[j]->steps + 1, best[j]->tags + (tag ? 1 : 0),
                            best[j]->text.empty() ? step : best[j]->text + "/" + step};
                if (!best[i] || route.Beats(*best[i])) best[i] = std::move(route);
            };
            if (!to.GetName().empty()) offer(to.GetName(), false);
            if (j + 1 == i) offer("#" + std::to_string(to.GetTag()), true);
        }
    }
    return best.back() && chain.size() > 1 ? best.back()->text : std::string();
}

}  // namespace desktop
