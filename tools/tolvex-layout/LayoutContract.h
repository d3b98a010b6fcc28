#pragma once
// Checks a parsed main-screen layout against what the screen code relies on: every node it
// finds by name or tag, of the right kind, under the right parent, in the right initial
// state, and the pictures and sounds it loads by name.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class LayoutContract {
public:
    // One line per problem, in layout order; empty when the layout keeps the contract.
    // Picture and sound names resolve against assetRoot (the layout file's folder).
    static std::vector<std::string> Check(const nlohmann::json& doc,
                                          const std::filesystem::path& assetRoot);
};
