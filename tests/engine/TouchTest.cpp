/*
 * Sends touches in design coordinates through the touch dispatcher and checks which widgets hear
 * them, in what order and as which event. Widgets made with Add write to one shared log, m_heard,
 * as a name and an event kind, so a whole gesture can be compared as one list; tests clear it
 * between gestures. Other tests look at the state a touch leaves behind, such as highlight,
 * selection and focus, or change the node tree while a touch is under way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/scene/Button.h"
#include "platform/engine/scene/CheckBox.h"
#include "platform/engine/scene/ListView.h"
#include "platform/engine/scene/Panel.h"
#include "platform/engine/scene/TextField.h"
#include "tests/engine/EngineFixture.h"

using namespace engine;

namespace {

class TouchTest : public EngineFixture {
protected:
    using Heard = std::vector<std::string>;

    // Makes a widget that logs its events and gives it to the parent, which owns it from then on.
    // The returned pointer is only borrowed and is good for as long as the widget lives.
    template <class T = Button>
    T* Add(Node* parent, const std::string& name, Rect area) {
        auto widget = std::make_unique<T>();
        widget->SetName(name);
        widget->SetPosition(area.origin);
        widget->SetContentSize(area.size);
        widget->AddTouchEventListener([this](Widget* sender, TouchEventType type) {
            // Indexed by the enum's value, so the order must match TouchEventType, and a new event
            // type needs an entry here.
            static const char* kinds[] = {"began", "moved", "ended", "canceled"};
            m_heard.push_back(sender->GetName() + " " + kinds[static_cast<int>(type)]);
        });
        return parent->AddChild(std::move(widget));
    }
    TouchDispatcher& Touch() { return m_engine.GetTouchDispatcher(); }

    Heard m_heard;
};

TEST_F(TouchTest, TopmostTouchableWidgetTakesTheTapSkippingDisabledAndHidden) {
    Add(m_pScene, "bottom", {{0, 0}, {500, 500}});
    // Siblings of equal order stack with the latest on top, so both of these lie above the bottom
    // button and would get the tap if they were not ruled out.
    Add(m_pScene, "middle", {{0, 0}, {500, 500}})->SetTouchEnabled(false);
    Add(m_pScene, "top", {{0, 0}, {500, 500}})->SetVisible(false);
    Touch().Tap({250, 250});
    EXPECT_EQ(m_heard, (Heard{"bottom began", "bottom ended"}));

    m_heard.clear();
    Panel* hiddenParent = Add<Panel>(m_pScene, "hidden_parent", {{0, 0}, {1080, 1920}});
    // Made touchable so that being hidden is the only reason left for passing it over.
    hiddenParent->SetTouchEnabled(true);
    hiddenParent->SetVisible(false);
    Touch().Tap({250, 250});
    EXPECT_EQ(m_heard, (Heard{"bottom began", "bottom ended"}));
}

TEST_F(TouchTest, ZOrderDecidesWhichOverlappingPanelIsOnTop) {
    Panel* low = Add<Panel>(m_pScene, "panel_low", {{0, 0}, {1080, 1920}});
    Panel* high = Add<Panel>(m_pScene, "panel_high", {{0, 0}, {1080, 1920}});
    // The buttons cover 100 to 300 and 150 to 350 on both axes, so (175, 175) hits both and (320,
    // 320) only the high one.
    Add(low, "bt_low", {{100, 100}, {200, 200}});
    Add(high, "bt_high", {{150, 150}, {200, 200}});
    Touch().Tap({175, 175});
    EXPECT_EQ(m_heard, (Heard{"bt_high began", "bt_high ended"}));
    m_heard.clear();
    // Raising the panel lifts its button with it; the buttons' own order is never touched.
    low->SetLocalZOrder(5);
    Touch().Tap({175, 175});
    EXPECT_EQ(m_heard, (Heard{"bt_low began", "bt_low ended"}));
    m_heard.clear();
    Touch().Tap({320, 320});  // only the high button there, under the low panel's area
    EXPECT_EQ(m_heard, (Heard{"bt_high began", "bt_high ended"}));
}

TEST_F(TouchTest, NoTouchOverlaySwallowsTheSecondTapUntilParked) {
    Add(m_pScene, "bt_service_start", {{100, 100}, {300, 150}});
    // Parked one design width to the left, the overlay covers x from -1080 to 0 and so lies over
    // nothing on screen.
    Panel* overlay = Add<Panel>(m_pScene, "panel_no_touch", {{-1080, 0}, {1080, 1920}});
    overlay->SetTouchEnabled(true);
    ASSERT_TRUE(Touch().TapNodeByName("bt_service_start"));
    EXPECT_EQ(m_heard, (Heard{"bt_service_start began", "bt_service_start ended"}));

    m_heard.clear();
    overlay->SetPosition({0, 0});
    // True means that the named node was found, not that it got the tap. The tap goes to the
    // node's place and whatever is on top there takes it.
    ASSERT_TRUE(Touch().TapNodeByName("bt_service_start"));
    EXPECT_EQ(m_heard, (Heard{"panel_no_touch began", "panel_no_touch ended"}));

    m_heard.clear();
    overlay->SetSwallowTouches(false);  // a see-through overlay hands the touch on
    ASSERT_TRUE(Touch().TapNodeByName("bt_service_start"));
    // Each phase of the touch visits the overlay first and then the button, before the next phase
    // starts.
    EXPECT_EQ(m_heard, (Heard{"panel_no_touch began", "bt_service_start began",
                              "panel_no_touch ended", "bt_service_start ended"}));
    EXPECT_FALSE(Touch().TapNodeByName("no_such_node"));
}

TEST_F(TouchTest, ReleaseOutsideThePressedWidgetArrivesAsCanceled) {
    Button* button = Add(m_pScene, "bt_ok", {{100, 100}, {200, 100}});
    Add(m_pScene, "other", {{600, 600}, {200, 100}});
    Touch().TouchBegan(0, {150, 150});
    EXPECT_TRUE(button->IsHighlighted());
    // The touch stays with the widget it began on. The widget now under the finger hears nothing,
    // and the pressed one only loses its highlight.
    Touch().TouchMoved(0, {700, 650});
    EXPECT_FALSE(button->IsHighlighted());
    Touch().TouchEnded(0, {700, 650});
    EXPECT_EQ(m_heard, (Heard{"bt_ok began", "bt_ok moved", "bt_ok canceled"}));
    m_heard.clear();
    Touch().TouchBegan(1, {150, 150});
    Touch().TouchMoved(1, {700, 650});
    Touch().TouchMoved(1, {160, 160});  // back on the button before letting go
    // Only the place of release decides between ended and canceled, so having left the button on
    // the way does not matter.
    Touch().TouchEnded(1, {160, 160});
    EXPECT_EQ(m_heard, (Heard{"bt_ok began", "bt_ok moved", "bt_ok moved", "bt_ok ended"}));
}

TEST_F(TouchTest, CheckBoxTogglesOnReleaseInsideOnly) {
    auto* box = Add<CheckBox>(m_pScene, "check_save_pw", {{100, 100}, {80, 80}});
    bool selectedWhenHeard = false;
    box->AddTouchEventListener([&](Widget*, TouchEventType type) {
        // Reads the state from inside the event, so the box has to toggle before its listeners are
        // told.
        if (type == TouchEventType::kEnded) selectedWhenHeard = box->IsSelected();
    });
    Touch().Tap({140, 140});
    EXPECT_TRUE(box->IsSelected());
    EXPECT_TRUE(selectedWhenHeard);
    Touch().Tap({140, 140});
    EXPECT_FALSE(box->IsSelected());
    Touch().TouchBegan(0, {140, 140});
    // The box spans 100 to 180, so this release is outside and the press must not toggle it.
    Touch().TouchEnded(0, {400, 400});
    EXPECT_FALSE(box->IsSelected());
}

TEST_F(TouchTest, ClippingListViewHidesRowsScrolledOutOfIt) {
    auto* list = Add<ListView>(m_pScene, "list", {{0, 0}, {500, 200}});
    for (int i = 0; i < 5; ++i) {
        auto row = std::make_unique<Button>();
        row->SetName("row" + std::to_string(i));
        // Rows get a size but no position, since the list lays them out. The first goes on top:
        // with y growing upward, the tap at 150 finds row0 and the one at 50 finds row1.
        row->SetContentSize({500, 100});
        row->AddTouchEventListener([this](Widget* w, TouchEventType t) {
            if (t == TouchEventType::kEnded) m_heard.push_back(w->GetName());
        });
        list->PushBackCustomItem(std::move(row));
    }
    Touch().Tap({250, 150});
    Touch().Tap({250, 50});
    Touch().Tap({250, 250});  // row2 lies here, outside the view: not touchable
    EXPECT_EQ(m_heard, (Heard{"row0", "row1"}));
}

TEST_F(TouchTest, ListenerMayRemoveOrCloneWidgetsWhileItRuns) {
    Button* button = Add(m_pScene, "bt_login", {{0, 0}, {100, 100}});
    // The raw pointer cannot tell when the button is gone, while the reference reads null after
    // that.
    NodeRef ref = button->GetRef();
    int ended = 0;
    button->AddTouchEventListener([&](Widget* sender, TouchEventType type) {
        if (type != TouchEventType::kEnded) return;
        ++ended;
        // The listener captured by reference, so the clone's listener adds to the same counter.
        // The clone is taken before the sender leaves the tree.
        auto copy = sender->Clone();
        copy->SetName("bt_copy");
        // The copy covers x from 200 to 300, clear of the original, so the second tap at (250, 50)
        // can only reach the copy.
        copy->SetPosition({200, 0});
        m_pScene->AddChild(std::move(copy));
        sender->RemoveFromParent();
        sender->SetTouchEnabled(false);  // still alive until the dispatch is over
    });
    Touch().Tap({50, 50});
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(ref.Get(), nullptr);
    // The copy carries the listener along and can be tapped in turn.
    Touch().Tap({250, 50});
    EXPECT_EQ(ended, 2);
    ASSERT_EQ(m_pScene->GetChildrenCount(), 1u);  // the second copy; both tapped ones are gone
    EXPECT_EQ(m_pScene->GetChildren()[0]->GetName(), "bt_copy");
}

TEST_F(TouchTest, WidgetRemovedWhileHeldHearsNothingMore) {
    Button* button = Add(m_pScene, "bt", {{0, 0}, {100, 100}});
    Touch().TouchBegan(0, {50, 50});
    button->RemoveFromParent();
    // Touch 0 is still open, but its widget is gone, so neither an ended nor a canceled event may
    // be delivered.
    Touch().TouchEnded(0, {50, 50});
    EXPECT_EQ(m_heard, (Heard{"bt began"}));
}

TEST_F(TouchTest, ViewMapsADeviceTouchToTheDesignPointItShows) {
    Add(m_pScene, "bt_top_left", {{0, 1820}, {100, 100}});
    // Frame coordinates grow downward and design ones upward: x is 10 / 0.5 = 20 and y is 1920 -
    // 10 / 0.5 = 1900, inside the button's 1820 to 1920.
    const Vec2 design = m_engine.GetView()->FrameToDesign({10, 10});  // 540x960 frame, scale 0.5
    EXPECT_EQ(design, (Vec2{20, 1900}));
    Touch().Tap(design);
    EXPECT_EQ(m_heard, (Heard{"bt_top_left began", "bt_top_left ended"}));
}

}  // namespace

namespace {

TEST_F(TouchTest, CloneOfAHeldButtonIsNotHeld) {
    Button* button = Add(m_pScene, "bt", {{0, 0}, {100, 100}});
    Touch().TouchBegan(0, {50, 50});
    ASSERT_TRUE(button->IsHighlighted());
    // The touch belongs to the original alone. A copied highlight would stay lit, as no release
    // would ever reach the copy.
    auto copy = button->Clone();
    EXPECT_FALSE(static_cast<Button*>(copy.get())->IsHighlighted());
    Touch().TouchCanceled(0);
    EXPECT_FALSE(button->IsHighlighted());
    EXPECT_EQ(m_heard, (Heard{"bt began", "bt canceled"}));
}

}  // namespace

namespace {

// A tap on a field gives it the focus (and its caret); a touch elsewhere, Enter's ClearFocus
// or a tap on another field takes it away.
TEST_F(TouchTest, TheFocusedFieldKnowsItHasTheFocusAndLosesItToTheNextTouch) {
    // Three separate strips, at y from 0, 200 and 400, each 100 high; the taps at 50, 250 and 450
    // hit their middles.
    auto* id = Add<TextField>(m_pScene, "txt_id", {{0, 0}, {400, 100}});
    auto* pw = Add<TextField>(m_pScene, "txt_pw", {{0, 200}, {400, 100}});
    Add(m_pScene, "bt_ok", {{0, 400}, {400, 100}});
    Touch().Tap({100, 50});
    EXPECT_TRUE(id->IsFocused() && id->IsCaretShown());
    EXPECT_EQ(Touch().GetFocusedField(), id);
    Touch().Tap({100, 250});
    EXPECT_FALSE(id->IsFocused());
    EXPECT_TRUE(pw->IsFocused());
    // A button takes no text focus, yet tapping it still takes the focus from the field.
    Touch().Tap({100, 450});
    EXPECT_FALSE(pw->IsFocused() || pw->IsCaretShown());
    Touch().Tap({100, 50});
    Touch().ClearFocus();
    EXPECT_FALSE(id->IsFocused());
    EXPECT_EQ(Touch().GetFocusedField(), nullptr);
}

}  // namespace
