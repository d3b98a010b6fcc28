// Node paths on the shipped layout: unique names anywhere, name steps below a step, tag
// steps among direct children, and the misses and ambiguities a script error names.
#include <gtest/gtest.h>

#include <map>

#include "platform/desktop/script/NodePath.h"
#include "platform/engine/scene/ListView.h"
#include "tests/desktop/LayoutStage.h"

namespace {

using desktop::NodeLookup;

// A text that does not parse fails the test here, yet the lookup still runs on whatever the path
// holds by then, so a caller gets a result either way.
NodeLookup Resolve(engine::Node& root, const std::string& text) {
    desktop::NodePath path;
    std::string error;
    EXPECT_TRUE(desktop::ParseNodePath(text, path, error)) << error;
    return desktop::ResolveNodePath(root, path);
}

TEST(NodePathTest, ResolvesNamesAndTagsOnTheLayout) {
    LayoutStage stage;
    engine::Node& root = stage.Root();
    // Taken by tag, as the path panel_popup_exit/#0/#700 takes it. The button tagged 700 lies
    // below this box, not directly below the popup, so panel_popup_exit/#700 must miss: a tag step
    // does not search deeper.
    engine::Node* exitBox = root.GetChildByName("panel_popup_exit")->GetChildByTag(0);
    struct Case {
        const char* path;
        NodeLookup::Outcome outcome;
        engine::Node* node;
        // Compared whole, not as a part, so the order of the matches in an ambiguity counts too;
        // empty when the node is found.
        const char* problem;
    } cases[] = {
        {"bt_login", NodeLookup::Outcome::kFound, root.FindNodeByName("bt_login"), ""},
        {"panel_notice/bt_ok", NodeLookup::Outcome::kFound,
         root.GetChildByName("panel_notice")->GetChildByName("bt_ok"), ""},
        {"panel_popup_exit/#0/#700", NodeLookup::Outcome::kFound, exitBox->GetChildByTag(700), ""},
        {"bt_ok", NodeLookup::Outcome::kAmbiguous,
         nullptr,  // Each match as a path that resolves to it alone.
         "3 nodes bt_ok in the scene: panel_ads/bt_ok, panel_notice/bt_ok, panel_popup_msg/bt_ok"},
        {"bt_nothing", NodeLookup::Outcome::kMissing, nullptr, "no node bt_nothing in the scene"},
        {"panel_popup_exit/#700", NodeLookup::Outcome::kMissing, nullptr,
         "no node #700 in panel_popup_exit"},
        {"panel_login/bt_play_sound", NodeLookup::Outcome::kMissing, nullptr,
         "no node bt_play_sound in panel_login"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The lookup starts at the scene, above the root node, which is why the messages say "in
        // the scene".
        const NodeLookup lookup = Resolve(stage.Engine().GetRunningScene()[0], c.path);
        EXPECT_EQ(lookup.outcome, c.outcome);
        EXPECT_EQ(lookup.node, c.node);
        EXPECT_EQ(lookup.problem, c.problem);
    }
}

TEST(NodePathTest, RowsNamedLikeLayoutNodesLeaveTheLayoutsPathsAlone) {
    LayoutStage stage;
    engine::Node& root = stage.Root();
    engine::Node* circle = root.FindNodeByName("panel_circle_progress");
    engine::Node* login = root.FindNodeByName("bt_login");
    // Cloned rows bring a bt_call of their own, so the bare name has to go on meaning the
    // template's button.
    engine::Node* templateCall =
        root.FindNodeByName("img_list_request_template")->GetChildByName("bt_call");
    auto* list = dynamic_cast<engine::ListView*>(root.FindNodeByName("list_request"));
    ASSERT_TRUE(circle && login && templateCall && list);
    // Request keys are the server's: one may be any layout name.
    std::map<std::string, engine::Node*> rows;
    for (const char* key : {"panel_circle_progress", "bt_login", "K1003"}) {
        // The clone is renamed before it enters the list; otherwise the template's own name would
        // stand for two nodes at the next lookup.
        auto row = root.FindNodeByName("img_list_request_template")->Clone();
        row->SetName(key);
        // The list takes the row over, and the map keeps a plain pointer to it, good while the row
        // stays in the list.
        rows[key] = list->PushBackCustomItem(std::move(row));
    }
    struct Case {
        const char* path;
        engine::Node* node;
    } cases[] = {
        {"panel_circle_progress", circle},
        {"bt_login", login},
        {"bt_call", templateCall},
        {"K1003", rows["K1003"]},
        {"K1003/bt_call", rows["K1003"]->GetChildByName("bt_call")},
        {"list_request/panel_circle_progress", rows["panel_circle_progress"]},
        {"list_request/bt_login/bt_call", rows["bt_login"]->GetChildByName("bt_call")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const NodeLookup lookup = Resolve(*stage.Engine().GetRunningScene(), c.path);
        EXPECT_EQ(lookup.outcome, NodeLookup::Outcome::kFound) << lookup.problem;
        EXPECT_EQ(lookup.node, c.node);
    }
    // Two rows of one name are still two.
    auto twin = root.FindNodeByName("img_list_request_template")->Clone();
    // K1003 alone found its row in the cases above. No layout node bears that name to win over the
    // rows, so a second row makes it ambiguous.
    twin->SetName("K1003");
    list->PushBackCustomItem(std::move(twin));
    EXPECT_EQ(Resolve(*stage.Engine().GetRunningScene(), "K1003").outcome,
              NodeLookup::Outcome::kAmbiguous);
}

}  // namespace
