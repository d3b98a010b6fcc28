// The contract check: the shipped layout keeps it, and each kind of fault in a broken copy
// is reported with the place it happened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/FileText.h"
#include "tests/support/ParsedJson.h"
#include "tools/tolvex-layout/LayoutContract.h"

namespace {

using nlohmann::json;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Also handed to the check as the folder in which the picture and sound names of the layout are
// looked up.
const std::filesystem::path kAssets = std::filesystem::path(TOLVEX_SOURCE_DIR) / "assets";

// Reads and parses the file anew on each call, so a test can damage its copy without touching
// another's.
json Shipped() {
    return ParsedJson(ReadFileText(kAssets / "MainScene.json"), "assets/MainScene.json");
}

// The node at a path of name steps and "#tag" steps below the root.
json& At(json& doc, const std::string& path) {
    // Walks down by pointer and returns a reference into doc, so an assignment to the result
    // changes the document itself. The reference holds only until the list around the node
    // changes.
    json* node = &doc["root"];
    size_t start = 0;
    // An empty path gives the root. For "panel_tolvex/#0/#1", 18 characters long, the steps start
    // at 0, 13 and 16; start then becomes 19 and the loop ends.
    while (!path.empty() && start <= path.size()) {
        // The last step has no slash after it, so find gives npos and min cuts that down to the
        // end of the path.
        size_t end = std::min(path.find('/', start), path.size());
        std::string step = path.substr(start, end - start);
        json* next = nullptr;
        // On a node without children, operator[] adds a null entry; looping over null visits
        // nothing, and the throw below follows.
        for (auto& child : (*node)["children"]) {
            // A child without a tag counts as -1 and one without a name as "", so neither matches
            // an ordinary step. The first match in document order wins.
            bool match = step[0] == '#' ? child.value("tag", -1) == std::stoi(step.substr(1))
                                        : child.value("name", "") == step;
            if (match) {
                next = &child;
                break;
            }
        }
        // Throwing makes a mistyped path fail the test, where a silent return would leave the copy
        // unbroken.
        if (!next) throw std::runtime_error("no node " + path);
        node = next;
        start = end + 1;
    }
    return *node;
}

void Remove(json& doc, const std::string& parent, const std::string& name) {
    auto& children = At(doc, parent)["children"];
    // Returns right after the erase, since the later indices have shifted by then. Only the first
    // child of that name goes.
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].value("name", "") == name) return children.erase(i);
    throw std::runtime_error("no child " + name);
}

// The fault tests build on this: because the untouched layout gives no problem, whatever they
// report comes from their own change.
TEST(LayoutContract, ShippedLayoutKeepsIt) {
    EXPECT_THAT(LayoutContract::Check(Shipped(), kAssets), IsEmpty());
}

// One deliberate fault: breakIt damages a fresh copy of the layout, and problem is the full text
// of the single report it must cause. what only labels a failed case.
struct Fault {
    const char* what;
    std::function<void(json&)> breakIt;
    const char* problem;
};

// Each change must cause one problem and no side effects. For "ambiguous siblings", txt_money gets
// the tag 0 that a sibling already carries, so two nodes answer to "#0". For "tag missing", the
// node is found by its tag 405 first and loses it afterwards, so the check can no longer find it.
const Fault kFaults[] = {
    {"missing panel", [](json& d) { Remove(d, "", "panel_popup_exit"); },
     "panel_popup_exit: missing"},
    {"missing child below a present box",
     [](json& d) { Remove(d, "panel_popup_transfer_num/#0", "bt_transfer_num_template"); },
     "panel_popup_transfer_num/#0/bt_transfer_num_template: missing"},
    {"missing row part",
     [](json& d) { Remove(d, "panel_tolvex/img_list_request_template", "txt_pass_min"); },
     "panel_tolvex/img_list_request_template/txt_pass_min: missing"},
    {"wrong kind", [](json& d) { At(d, "panel_tolvex/txt_money")["kind"] = "textfield"; },
     "panel_tolvex/txt_money: is a text field, must be a text"},
    {"wrong kind of a node found by tag",
     [](json& d) { At(d, "panel_tolvex/#0/#1")["kind"] = "panel"; },
     "panel_tolvex/#0/#1: is a panel, must be a list view"},
    {"wrong tag", [](json& d) { At(d, "panel_login/bt_login")["tag"] = 102; },
     "panel_login/bt_login: must carry the tag 100"},
    {"tag missing where found by tag", [](json& d) { At(d, "panel_tolvex/#405").erase("tag"); },
     "panel_tolvex/#405: missing"},
    {"ambiguous siblings", [](json& d) { At(d, "panel_tolvex/txt_money")["tag"] = 0; },
     "panel_tolvex/#0: 2 siblings match, the screen would take the first"},
    {"not parked",
     [](json& d) {
         // A brace list of two numbers becomes the JSON array [0, 0], the form the layout uses for
         // positions.
         At(d, "panel_popup_msg/#0")["position"] = {0, 0};
     },
     "panel_popup_msg/#0: must start at the parking position (-1080, 0)"},
    {"template shown",
     [](json& d) { At(d, "panel_tolvex/img_list_request_template")["visible"] = true; },
     "panel_tolvex/img_list_request_template: must start hidden"},
    {"overlay off screen",
     [](json& d) {
         // The same spot is right for a parked popup but wrong for the overlay, which must start
         // at (0, 0).
         At(d, "panel_no_touch")["position"] = {-1080, 0};
     },
     "panel_no_touch: must start visible at (0, 0) covering the design size"},
    {"overlay lets touches through",
     [](json& d) { At(d, "panel_no_touch")["touchEnabled"] = false; },
     "panel_no_touch: must have touch enabled to swallow touches"},
    {"both lists shown", [](json& d) { At(d, "panel_tolvex/#0/#1")["visible"] = true; },
     "panel_tolvex/#0: exactly one of the request lists #0 and #1 must be visible"},
    {"mark on the hidden list's tab",
     [](json& d) { At(d, "panel_tolvex/#403/#0")["visible"] = true; },
     "panel_tolvex/#403/#0: the hidden list's tab mark must be hidden"},
    {"password shown", [](json& d) { At(d, "panel_login/txt_input_pw")["password"] = false; },
     "panel_login/txt_input_pw: must mask what it shows (\"password\": true)"},
    {"missing picture",
     [](json& d) { At(d, "panel_login/bt_login")["normal"] = "MainScene/none.png"; },
     "bt_login \"normal\": \"MainScene/none.png\" does not exist"},
    {"picture outside the assets",
     [](json& d) { At(d, "panel_ads/#0/#0")["image"] = "../CMakeLists.txt"; },
     "img_ads \"image\": \"../CMakeLists.txt\" must name a file inside the asset folder"},
};

TEST(LayoutContract, ReportsEachFault) {
    for (const auto& fault : kFaults) {
        json doc = Shipped();
        fault.breakIt(doc);
        // ElementsAre with one argument demands exactly one problem, so a follow-up report caused
        // by the same fault fails the case too.
        EXPECT_THAT(LayoutContract::Check(doc, kAssets), ElementsAre(fault.problem)) << fault.what;
    }
}

TEST(LayoutContract, ListsEveryProblemOnce) {
    json doc = Shipped();
    Remove(doc, "", "panel_tolvex");
    At(doc, "panel_login/check_save_pw")["kind"] = "button";
    auto problems = LayoutContract::Check(doc, kAssets);
    EXPECT_THAT(problems, Contains("panel_tolvex: missing"));
    EXPECT_THAT(problems, Contains("panel_login/check_save_pw: is a button, must be a check box"));
    EXPECT_EQ(std::count(problems.begin(), problems.end(), "panel_tolvex: missing"), 1);
    // Two in total means that the nodes below the removed panel are not reported one by one, and
    // that the check goes on to other panels after a missing one.
    EXPECT_EQ(problems.size(), 2u);
}

TEST(LayoutContract, NamedAssetsMustExist) {
    auto empty = std::filesystem::temp_directory_path() / "tolvex-layout-no-assets";
    std::filesystem::create_directories(empty);
    auto problems = LayoutContract::Check(Shipped(), empty);
    // The problems are plain strings by now, so the folder can go before they are compared.
    std::filesystem::remove_all(empty);
    EXPECT_THAT(problems, Contains("picture or sound: \"Sounds/ad_it_999.mp3\" does not exist"));
    EXPECT_THAT(problems, Contains("picture or sound: \"MainScene/ad_in_3.png\" does not exist"));

    // A name longer than the system takes is no file either, not an exception.
    json doc = Shipped();
    const std::string longName(300, 'a');  // one name part beyond 255 bytes
    At(doc, "panel_login")["image"] = longName;
    // The system answers such a name with "name too long", not "not found", and the throwing form
    // of std::filesystem::exists would turn that into an exception.
    EXPECT_THAT(LayoutContract::Check(doc, kAssets),
                Contains("panel_login \"image\": \"" + longName + "\" does not exist"));
}

// Without a root only this one problem is given, not a "missing" for each panel.
TEST(LayoutContract, NoRoot) {
    EXPECT_THAT(LayoutContract::Check(json::object(), kAssets),
                ElementsAre("the layout has no \"root\" node"));
}

}  // namespace
