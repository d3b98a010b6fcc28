/*
 * Checks a script's node paths against a scene without running a command. CheckNodesAhead gathers
 * the scene's names once, then passes each path of each command to CheckPath, which returns a
 * reason or an empty string. Only names with an underscore are reported as missing, while
 * ambiguity is reported for other names and tags too.
 */
#include "platform/desktop/script/NodeCheck.h"

#include <filesystem>
#include <set>

#include "platform/desktop/script/CommandTable.h"
#include "platform/engine/layout/LayoutLoader.h"
#include "platform/engine/scene/Node.h"
#include "platform/engine/scene/Scene.h"

namespace desktop {

namespace {

bool IsLayoutName(const std::string& name) {
    return name.find('_') != std::string::npos;
}

// The node's own name is included, then those of its whole subtree; the set folds repeated names
// into one.
void CollectNames(const engine::Node& node, std::set<std::string>& names) {
    if (!node.GetName().empty()) names.insert(node.GetName());
    for (const auto& child : node.GetChildren()) CollectNames(*child, names);
}

// "FILE line N" (after the run lines that led there), or "line N" for a script given as text.
std::string Where(const ScriptCommand& command) {
    const std::string line = "line " + std::to_string(command.line);
    return command.file.empty() ? line : command.calledFrom + command.file + " " + line;
}

std::string CheckPath(engine::Node& root, const std::set<std::string>& names,
                      const std::vector<std::string>& layoutNames, const NodePath& path) {
    engine::Node* from = &root;
    if (!path.inside.empty()) {
        NodePath panel;
        // The panel is looked up as a single step by name, with no tag and no index.
        panel.steps = {NodePathStep{false, path.inside, 0, -1}};
        const NodeLookup inside = ResolveNodePath(root, panel);
        if (inside.outcome == NodeLookup::Outcome::kAmbiguous) return "inside=" + inside.problem;
        if (!inside.node && IsLayoutName(path.inside))
            return "no node named " + path.inside + " in the scene" +
                   DidYouMean(path.inside, layoutNames);
        if (inside.node) from = inside.node;
    }
    if (path.byText) return "";  // what is shown is known only when the line runs
    for (const NodePathStep& step : path.steps) {
        // The name is sought in the whole scene, not just below the panel, so a layout name that
        // exists elsewhere passes here.
        if (!step.byTag && IsLayoutName(step.name) && !names.count(step.name))
            return "no node named " + step.name + " in the scene" +
                   DidYouMean(step.name, layoutNames);
    }
    const NodeLookup lookup = ResolveNodePath(*from, path);
    // A missing node is no fault at this point: a row named at run time may exist once its line
    // runs.
    return lookup.outcome == NodeLookup::Outcome::kAmbiguous ? lookup.problem : "";
}

}  // namespace

std::vector<std::string> CheckNodesAhead(const Script& script, engine::Node& root) {
    std::set<std::string> names;
    CollectNames(root, names);
    std::vector<std::string> layoutNames;
    for (const std::string& name : names)
        if (IsLayoutName(name)) layoutNames.push_back(name);
    std::vector<std::string> faults;
    std::set<std::string> seen;
    for (const ScriptCommand& command : script.commands) {
        for (const NodePath* path : NodesOf(command.args)) {
            const std::string reason = CheckPath(root, names, layoutNames, *path);
            if (reason.empty()) continue;
            const std::string fault = Where(command) + ": " + command.source + ": " + reason;
            // The text includes file and line, so the same command on two lines gives two faults,
            // while a repeated line gives one.
            if (seen.insert(fault).second) faults.push_back(fault);
        }
    }
    return faults;
}

std::unique_ptr<engine::Node> LoadLayoutForCheck(const std::string& assets, std::string& error) {
    const std::string file = (std::filesystem::path(assets) / "MainScene.json").string();
    engine::LayoutLoader::Result loaded = engine::LayoutLoader::Load(file);
    if (!loaded.root) error = loaded.error;
    // The move is needed because root is a member of a local: it would not be moved implicitly,
    // and a unique_ptr cannot be copied.
    return std::move(loaded.root);
}

}  // namespace desktop
