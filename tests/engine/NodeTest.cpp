/*
 * Checks the node tree: lookup, world geometry, draw order, cloning, inherited opacity, refs to
 * destroyed nodes and change stamps. AddChild takes ownership and hands back a raw pointer, which
 * the tests keep for later checks. Expected boxes and opacities are worked out by hand down the
 * parent chain. The stamp test at the end runs a table of changes in order on one shared tree, so
 * its later cases and checks build on the earlier ones.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/actions/RotateBy.h"
#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Text.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

using NodeTest = EngineFixture;

// The node comes back detached and owned by the caller, ready to be moved into AddChild.
std::unique_ptr<Node> Named(const std::string& name, int tag) {
    auto node = std::make_unique<Node>();
    node->SetName(name);
    node->SetTag(tag);
    return node;
}

TEST_F(NodeTest, LookupByNameAndTagFindsDirectChildrenAndByNameAnywhere) {
    Node* root = m_pScene->AddChild(Named("root", 1));
    Node* panel = root->AddChild(Named("panel_tolvex", 0));
    Node* deep = panel->AddChild(Named("txt_money", 7));
    EXPECT_EQ(root->GetChildByName("panel_tolvex"), panel);
    EXPECT_EQ(root->GetChildByTag(0), panel);
    EXPECT_EQ(root->GetChildByName("txt_money"), nullptr);
    EXPECT_EQ(root->GetChildByTag(7), nullptr);
    EXPECT_EQ(root->FindNodeByName("txt_money"), deep);
    EXPECT_EQ(deep->GetParent(), panel);
}

TEST_F(NodeTest, WorldBoundingBoxFollowsAnchorScaleRotationAndParents) {
    Node* parent = m_pScene->AddChild(std::make_unique<Node>());
    parent->SetPosition({100, 200});
    Node* child = parent->AddChild(std::make_unique<Node>());
    child->SetContentSize({40, 20});
    child->SetAnchorPoint({0.5f, 0.5f});
    child->SetPosition({10, 10});
    // The anchor lies at 100 + 10, 200 + 10 in the world. Being the centre of a 40 x 20 box, it
    // puts the origin at 110 - 20 = 90 and 210 - 10 = 200.
    EXPECT_EQ(child->GetWorldBoundingBox(), (Rect{{90, 200}, {40, 20}}));
    child->SetScale(2.0f);
    // Scaling works around the anchor: the box doubles to 80 x 40 and its origin moves to 110 - 40
    // = 70 and 210 - 20 = 190, while the centre stays.
    EXPECT_EQ(child->GetWorldBoundingBox(), (Rect{{70, 190}, {80, 40}}));
    child->SetScale(1.0f);
    child->SetRotation(90);
    // A quarter turn swaps width and height around the same centre, so the origin is 110 - 10 =
    // 100 and 210 - 20 = 190. The tolerance takes up the rounding of the rotation.
    const Rect turned = child->GetWorldBoundingBox();
    EXPECT_NEAR(turned.origin.x, 100, 1e-3);
    EXPECT_NEAR(turned.origin.y, 190, 1e-3);
    EXPECT_NEAR(turned.size.width, 20, 1e-3);
    EXPECT_NEAR(turned.size.height, 40, 1e-3);
}

TEST_F(NodeTest, DrawOrderPutsNegativeZFirstAndKeepsArrivalOrderOnTies) {
    Node* root = m_pScene->AddChild(Named("root", 0));
    // Added as b, a, c, so the sorted result cannot come from the order of adding alone; b and c
    // share z 1 and must keep theirs.
    root->AddChild(Named("b", 0))->SetLocalZOrder(1);
    root->AddChild(Named("a", 0))->SetLocalZOrder(-1);
    root->AddChild(Named("c", 0))->SetLocalZOrder(1);
    root->AddChild(Named("hidden", 0))->SetVisible(false);
    root->GetChildByName("b")->AddChild(Named("b1", 0));
    std::vector<std::string> order;
    root->VisitInDrawOrder(
        [&](Node& node, int depth) { order.push_back(node.GetName() + std::to_string(depth)); });
    // Each entry is a name plus a depth, so b12 is the node b1 at depth 2. The child with negative
    // z comes before its parent and the others after it; b's own child follows b directly, ahead
    // of c, and the hidden node is left out.
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "root0", "b1", "b12", "c1"}));
}

TEST_F(NodeTest, CloneCopiesTheWholeSubtreeWithNamesTagsAndLooksButNotActions) {
    auto row = std::make_unique<Button>();
    row->SetName("bt_transfer_num_template");
    row->SetTag(510);
    row->SetContentSize({1000, 120});
    row->SetVisible(false);
    row->SetNormalLook({"MainScene/row.png", {}});
    int heard = 0;
    row->AddTouchEventListener([&](Widget*, TouchEventType) { ++heard; });
    auto* mark = row->AddChild(Named("mark", 0));
    mark->SetVisible(false);
    auto* number = row->AddChild(std::make_unique<Text>());
    number->SetTag(1);
    number->SetString("1");
    number->SetFontSize(40);
    Button* original = m_pScene->AddChild(std::move(row));
    // The original has an action running when it is cloned, so the copy's count of 0 below shows
    // that actions stay behind.
    original->RunAction(std::make_unique<RotateBy>(1.0f, 10.0f));

    auto copy = original->Clone();
    // The cast succeeds only if the copy has the real type of the original and is not just a plain
    // node; the Text child is tested the same way below.
    auto* button = dynamic_cast<Button*>(copy.get());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetName(), "bt_transfer_num_template");
    EXPECT_EQ(button->GetTag(), 510);
    EXPECT_FALSE(button->IsVisible());
    EXPECT_EQ(button->GetNormalLook().strImage, "MainScene/row.png");
    EXPECT_EQ(button->GetNumberOfRunningActions(), 0);
    ASSERT_EQ(button->GetChildrenCount(), 2u);
    EXPECT_EQ(button->GetChildByTag(0)->GetName(), "mark");
    EXPECT_FALSE(button->GetChildByTag(0)->IsVisible());
    auto* text = dynamic_cast<Text*>(button->GetChildByTag(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetString(), "1");
    EXPECT_EQ(text->GetFontSize(), 40);
    // A copied child must point at the copy as its parent, not at the template.
    EXPECT_EQ(text->GetParent(), button);
    // Independent: changing the copy leaves the template alone.
    text->SetString("2");
    EXPECT_EQ(static_cast<Text*>(original->GetChildByTag(1))->GetString(), "1");
    // Unlike the running action, the touch listener goes along with the copy.
    EXPECT_TRUE(button->HasTouchEventListener());
}

TEST_F(NodeTest, ClonedListViewOwnsItsOwnInnerContainer) {
    auto list = std::make_unique<ListView>();
    list->SetContentSize({100, 100});
    list->PushBackCustomItem(Named("row", 0))->SetContentSize({100, 30});
    auto copy = list->Clone();
    auto* clone = static_cast<ListView*>(copy.get());
    ASSERT_EQ(clone->GetItemCount(), 1u);
    EXPECT_NE(clone->GetInnerContainer(), list->GetInnerContainer());
    EXPECT_EQ(clone->GetInnerContainer()->GetParent(), clone);
    // If the clone shared the original's container, emptying it would take the original's row away
    // too.
    clone->RemoveAllItems();
    EXPECT_EQ(list->GetItemCount(), 1u);
}

TEST_F(NodeTest, DisplayedOpacityCascadesFromParents) {
    Node* panel = m_pScene->AddChild(std::make_unique<Node>());
    Node* text = panel->AddChild(std::make_unique<Node>());
    panel->SetOpacity(128);
    text->SetOpacity(255);
    // The parent's and the node's own opacity are multiplied: 128 * 255 / 255 is 128, and with
    // both at 128 it is 128 * 128 / 255 = 64.25, expected as 64.
    EXPECT_EQ(text->GetDisplayedOpacity(), 128);
    text->SetOpacity(128);
    EXPECT_EQ(text->GetDisplayedOpacity(), 64);
}

TEST_F(NodeTest, NodeRefTurnsNullWhenTheNodeIsDestroyed) {
    Node* node = m_pScene->AddChild(std::make_unique<Node>());
    NodeRef ref = node->GetRef();
    EXPECT_EQ(ref.Get(), node);
    // Outside a running step the removal destroys the node at once, so the ref is null without
    // another frame.
    m_pScene->RemoveAllChildren();
    EXPECT_EQ(ref.Get(), nullptr);
}

}  // namespace

namespace {

// Every change to what a node shows takes a new stamp that its ancestors take as their
// subtree's; setting a value a node already has changes nothing.
TEST_F(NodeTest, AChangeStampsTheNodeAndItsAncestorsAndARepeatedValueDoesNot) {
    Node* panel = m_pScene->AddChild(Named("panel", 1));
    auto* text = panel->AddChild(Node::Create<Text>());
    auto* button = panel->AddChild(Node::Create<Button>());
    struct Case {
        const char* what;
        // Null stands for the panel's last child, which does not exist until the change has run,
        // so the loop looks it up afterwards.
        Node* node;
        std::function<void()> change;
    };
    // The cases run in this order on one tree: the removal at the end takes away the node that the
    // case before it added. A new property case must set a value the node does not have yet,
    // because an equal one gives no stamp.
    const Case cases[] = {
        {"position", text,
         [&] {
             text->SetPosition({5, 6});
         }},
        {"size", text,
         [&] {
             text->SetContentSize({50, 60});
         }},
        {"scale", text, [&] { text->SetScale(2); }},
        {"rotation", text, [&] { text->SetRotation(45); }},
        {"visibility", text, [&] { text->SetVisible(false); }},
        {"opacity", text, [&] { text->SetOpacity(10); }},
        {"text", text, [&] { text->SetString("9"); }},
        {"text colour", text,
         [&] {
             text->SetTextColor({1, 2, 3, 255});
         }},
        {"bright", button, [&] { button->SetBright(false); }},
        {"title", button, [&] { button->SetTitleText("확인"); }},
        // The new child is stamped: its whole subtree is new.
        {"a child added", nullptr, [&] { panel->AddChild(std::make_unique<Node>()); }},
        {"a child removed", panel, [&] { panel->RemoveChild(panel->GetChildren().back().get()); }},
    };
    for (const Case& c : cases) {
        const uint64_t before = Node::GetLatestChangeStamp();
        c.change();
        const Node* changed = c.node ? c.node : panel->GetChildren().back().get();
        EXPECT_GT(changed->GetChangeStamp(), before) << c.what;
        // The newest stamp given out anywhere must have travelled up to the panel, and from there
        // on to the scene.
        EXPECT_EQ(panel->GetSubtreeChangeStamp(), Node::GetLatestChangeStamp()) << c.what;
        EXPECT_EQ(m_pScene->GetSubtreeChangeStamp(), Node::GetLatestChangeStamp()) << c.what;
    }
    // The same values again, and what draws nothing (a name, a tag): no new stamp.
    const uint64_t settled = Node::GetLatestChangeStamp();
    // These repeats match what the cases above left behind: position {5, 6}, text 9 and a button
    // that is not bright. Changing the table means changing them too.
    text->SetPosition({5, 6});
    text->SetString("9");
    button->SetBright(false);
    text->SetName("txt_refresh_time");
    text->SetTag(4);
    EXPECT_EQ(Node::GetLatestChangeStamp(), settled);
}

}  // namespace
