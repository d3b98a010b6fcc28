/*
 * Checks how a list lays out its items, limits and moves its scroll offset, and empties itself.
 * MakeList puts a list of a given view size into the running scene and Row makes items of fixed
 * size, so the expected numbers follow from sizes and margins. Offset 0 shows the start of the
 * content, and the largest offset is the content's length less the view's.
 */
#include <gtest/gtest.h>

#include "platform/engine/scene/ListView.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

class ListViewTest : public EngineFixture {
protected:
    ListView* MakeList(ListDirection direction, Size view, float margin) {
        auto list = std::make_unique<ListView>();
        list->SetDirection(direction);
        list->SetContentSize(view);
        list->SetItemsMargin(margin);
        return m_pScene->AddChild(std::move(list));
    }
    static std::unique_ptr<Node> Row(Size size) {
        auto row = std::make_unique<Node>();
        row->SetContentSize(size);
        return row;
    }
};

TEST_F(ListViewTest, VerticalItemsStackFromTheTopWithMargins) {
    ListView* list = MakeList(ListDirection::kVertical, {1000, 250}, 10);
    list->SetInnerContainerSize({1, 1});
    EXPECT_EQ(list->GetInnerContainerSize(), (Size{1000, 250})) << "never smaller than the view";
    Node* rows[3];
    for (auto& row : rows) row = list->PushBackCustomItem(Row({1000, 100}));
    EXPECT_EQ(list->GetInnerContainerSize(), (Size{1000, 320}));  // 3 x 100 + 2 x 10
    // y counts up from the bottom of the inner container: the first row sits at 320 - 100 = 220,
    // the next one 100 + 10 lower.
    EXPECT_EQ(rows[0]->GetPosition(), (Vec2{0, 220}));
    EXPECT_EQ(rows[1]->GetPosition(), (Vec2{0, 110}));
    EXPECT_EQ(rows[2]->GetPosition(), (Vec2{0, 0}));
    // At the top the first row's top edge meets the view's top edge.
    EXPECT_EQ(list->GetScrollOffset(), 0);
    // The container is 70 taller than the view, so at offset 0 it hangs 70 below it: 220 + 100 -
    // 70 = 250.
    EXPECT_EQ(rows[0]->GetWorldBoundingBox().MaxY(), 250);
    EXPECT_EQ(list->GetMaxScrollOffset(), 70);
    list->SetScrollOffset(500);
    EXPECT_EQ(list->GetScrollOffset(), 70) << "clamped to the end";
    EXPECT_EQ(rows[2]->GetWorldBoundingBox().MinY(), 0);
    list->JumpToTop();
    EXPECT_EQ(list->GetScrollOffset(), 0);
}

TEST_F(ListViewTest, HorizontalItemsRunLeftToRight) {
    ListView* list = MakeList(ListDirection::kHorizontal, {300, 100}, 5);
    Node* a = list->PushBackCustomItem(Row({200, 100}));
    Node* b = list->PushBackCustomItem(Row({200, 100}));
    EXPECT_EQ(list->GetInnerContainerSize(), (Size{405, 100}));
    EXPECT_EQ(a->GetPosition().x, 0);
    EXPECT_EQ(b->GetPosition().x, 205);
    // 105 is the largest offset, 405 - 300, so the last item's right edge, 205 + 200 - 105, meets
    // the view's at 300.
    list->SetScrollOffset(105);
    EXPECT_EQ(b->GetWorldBoundingBox().MaxX(), 300);
}

TEST_F(ListViewTest, ContentThatFitsCannotScroll) {
    ListView* list = MakeList(ListDirection::kVertical, {1000, 320}, 10);
    // 3 x 100 + 2 x 10 is 320, exactly the view's height: the limit case in which nothing is left
    // to scroll.
    for (int i = 0; i < 3; ++i) list->PushBackCustomItem(Row({1000, 100}));
    EXPECT_EQ(list->GetMaxScrollOffset(), 0);
    list->SetScrollOffset(40);
    EXPECT_EQ(list->GetScrollOffset(), 0);
}

TEST_F(ListViewTest, ScrollToTopMovesEvenlyOverItsTime) {
    ListView* list = MakeList(ListDirection::kVertical, {1000, 100}, 0);
    for (int i = 0; i < 10; ++i) list->PushBackCustomItem(Row({1000, 100}));
    // Ten rows make 1000 in a view of 100, so 800 lies below the limit of 900 and is not clamped.
    // Half of the 0.5 s then leaves 400.
    list->SetScrollOffset(800);
    list->ScrollToTop(0.5f, false);
    m_engine.Step(0.25f);
    EXPECT_FLOAT_EQ(list->GetScrollOffset(), 400);
    m_engine.Step(0.25f);
    EXPECT_EQ(list->GetScrollOffset(), 0);
    // The finished scroll must leave no entry behind in the scheduler.
    EXPECT_EQ(m_engine.GetScheduler().Size(), 0u);
}

TEST_F(ListViewTest, RemoveAllItemsEmptiesTheListAndGoesBackToTheTop) {
    ListView* list = MakeList(ListDirection::kVertical, {1000, 100}, 0);
    NodeRef first = list->PushBackCustomItem(Row({1000, 100}))->GetRef();
    list->PushBackCustomItem(Row({1000, 100}));
    // The limit here is 200 - 100 = 100, so the list stands at its very end when it is emptied,
    // and an offset that was kept would show up below.
    list->SetScrollOffset(100);
    list->RemoveAllItems();
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_TRUE(list->GetItems().empty());
    EXPECT_EQ(list->GetScrollOffset(), 0);
    EXPECT_EQ(list->GetInnerContainerSize(), (Size{1000, 100}));
}

TEST_F(ListViewTest, DraggingTheListScrollsIt) {
    ListView* list = MakeList(ListDirection::kVertical, {1000, 200}, 0);
    // Five rows in a view of 200 leave 300 to scroll, so the 80 of the drag arrive unclamped.
    for (int i = 0; i < 5; ++i) list->PushBackCustomItem(Row({1000, 100}));
    auto& touch = m_engine.GetTouchDispatcher();
    touch.TouchBegan(0, {500, 50});
    touch.TouchMoved(0, {500, 130});  // finger up by 80
    touch.TouchEnded(0, {500, 130});
    EXPECT_EQ(list->GetScrollOffset(), 80);
}

}  // namespace
