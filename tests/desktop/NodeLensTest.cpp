// The inspector on the shipped layout: the shortest path it names for a node, which the
// scripts' resolver takes back to that very node for everything in sight on every panel,
// and which is as short as a flow would write it; and the node it picks under the mouse.
#include <gtest/gtest.h>

#include <vector>

#include "platform/desktop/script/NodePath.h"
#include "platform/desktop/script/NodeProbe.h"
#include "platform/desktop/window/NodeLens.h"
#include "platform/desktop/window/ShortestNodePath.h"
#include "tests/desktop/LayoutStage.h"

namespace {

engine::Node* ResolvedNode(engine::Node& root, const std::string& text) {
    desktop::NodePath path;
    std::string error;
    if (!desktop::ParseNodePath(text, path, error)) return nullptr;
    return desktop::ResolveNodePath(root, path).node;
}

void InSight(engine::Node& node, engine::Size screen, std::vector<engine::Node*>& out) {
    if (desktop::IsInSight(node, screen)) out.push_back(&node);
    for (const auto& child : node.GetChildren()) InSight(*child, screen, out);
}

const char* kPanels[] = {"panel_login",     "panel_notice",          "panel_ads",
                         "panel_tolvex",    "panel_popup_exit",      "panel_popup_transfer_num",
                         "panel_popup_msg", "panel_circle_progress", "panel_no_touch"};

TEST(ShortestNodePathTest, EveryNodeInSightOnEveryPanelResolvesBackToItself) {
    for (const char* panel : kPanels) {
        for (int list = 0; list < 2; ++list) {
            SCOPED_TRACE(std::string(panel) + " list " + std::to_string(list));
            LayoutStage stage;
            LayoutPreview preview(stage.Root());
            preview.FillSample(3);
            preview.ShowList(list);
            ASSERT_TRUE(preview.Show(panel));
            engine::Scene& scene = *stage.Engine().GetRunningScene();
            std::vector<engine::Node*> nodes;
            InSight(scene, {1080, 1920}, nodes);
            EXPECT_EQ(desktop::ShortestNodePath(scene, *stage.Root().GetChildByName(panel)), panel);
            for (engine::Node* node : nodes) {
                const std::string path = desktop::ShortestNodePath(scene, *node);
                SCOPED_TRACE("\"" + node->GetName() + "\" #" + std::to_string(node->GetTag()) +
                             " at " + path);
                if (path.empty()) {
                    // Only the scene itself and decorations that neither a name nor a tag
                    // of their own singles out go without.
                    EXPECT_TRUE(node == &scene || node->GetName().empty());
                    continue;
                }
                EXPECT_EQ(ResolvedNode(scene, path), node);
            }
        }
    }
}

TEST(ShortestNodePathTest, NamesANodeAsShortlyAsAFlowWould) {
    LayoutStage stage;
    LayoutPreview(stage.Root()).FillSample(3);
    engine::Node& root = stage.Root();
    engine::Scene& scene = *stage.Engine().GetRunningScene();
    auto child = [](engine::Node* at, std::initializer_list<const char*> names) {
        for (const char* name : names) at = at ? at->GetChildByName(name) : nullptr;
        return at;
    };
    engine::Node* firstRow = child(&root, {"panel_tolvex", "panel_lists", "list_request"});
    ASSERT_TRUE(firstRow);
    firstRow = firstRow->FindNodeByName("0");
    engine::Node* box = child(&root, {"panel_popup_exit", "box"});
    ASSERT_TRUE(firstRow && box);
    engine::Node* tick = root.GetChildByName("panel_tolvex")->GetChildByTag(402)->GetChildByTag(0);
    struct Case {
        engine::Node* node;
        const char* path;
    } cases[] = {
        {root.FindNodeByName("bt_login"), "bt_login"},
        {child(&root, {"panel_notice", "bt_ok"}), "panel_notice/bt_ok"},
        {child(&root, {"panel_ads", "bt_ok"}), "panel_ads/bt_ok"},
        {child(&root, {"panel_popup_msg", "box", "bt_ok"}), "panel_popup_msg/bt_ok"},
        // A name shared by the popups, so the popup's name comes first.
        {box, "panel_popup_exit/box"},
        {box->GetChildByName("bt_confirm"), "bt_confirm"},
        // Rows are named after request keys; their parts repeat in every row.
        {firstRow, "0"},
        {firstRow->GetChildByName("bt_call"), "0/bt_call"},
        {firstRow->GetChildByName("txt_tel_num"), "0/txt_tel_num"},
        // Transfer rows are named after their numbers.
        {root.FindNodeByName("010-8842-1020"), "010-8842-1020"},
        // An unnamed mark: a tag step below the nearest name.
        {tick, "bt_tab_request/#0"},
        {&root, "root"},
        {&scene, ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.node) << c.path;
        EXPECT_EQ(desktop::ShortestNodePath(scene, *c.node), c.path);
    }
    // A node out of the scene has no path in it.
    engine::Node stray;
    EXPECT_EQ(desktop::ShortestNodePath(scene, stray), "");
}

TEST(NodeLensTest, PicksTheNodeATapWouldReachOrTheTopmostInSight) {
    LayoutStage stage;
    engine::Node& root = stage.Root();
    auto centre = [&](const char* name) {
        return root.FindNodeByName(name)->GetWorldBoundingBox().Center();
    };
    engine::Node* login = root.GetChildByName("panel_login");
    EXPECT_EQ(desktop::InspectedNode(stage.Engine(), centre("bt_login")),
              root.FindNodeByName("bt_login"));
    EXPECT_EQ(desktop::InspectedNode(stage.Engine(), centre("txt_input_pw")),
              root.FindNodeByName("txt_input_pw"));
    // The login panel takes the taps off its controls, yet what it shows there is named.
    ASSERT_FALSE(stage.Engine().GetTouchDispatcher().WidgetsAt({540, 1900}).empty());
    EXPECT_EQ(stage.Engine().GetTouchDispatcher().WidgetsAt({540, 1900}).front(), login);
    engine::Node* plain = desktop::InspectedNode(stage.Engine(), {540, 1900});
    ASSERT_TRUE(plain);
    EXPECT_NE(plain, login);
    EXPECT_EQ(plain->GetParent(), login);
    // The overlay up: it takes the tap, so it is what the inspector names.
    engine::Node* overlay = root.GetChildByName("panel_no_touch");
    overlay->SetVisible(true);
    overlay->SetPosition({0, 0});
    EXPECT_EQ(desktop::InspectedNode(stage.Engine(), centre("bt_login")), overlay);
    EXPECT_EQ(desktop::ShortestNodePath(*stage.Engine().GetRunningScene(), *overlay),
              "panel_no_touch");
}

}  // namespace
