#pragma once
// ListView: a scrolling list of items stacked top to bottom (vertical) or left to right
// (horizontal) with a margin between them. Items live in the inner container, which is
// at least as large as the view; the view clips them. The scroll offset is how far the
// list has scrolled from its top (or left) edge, from 0 to GetMaxScrollOffset. Layout
// happens lazily, on any query and once per frame.
#include <memory>
#include <vector>

#include "platform/engine/scene/Widget.h"

namespace engine {

enum class ListDirection { kNone, kVertical, kHorizontal };

class ListView : public Widget {
public:
    ListView();

    ListDirection GetDirection() const { return m_direction; }
    void SetDirection(ListDirection direction);
    float GetItemsMargin() const { return m_fMargin; }
    void SetItemsMargin(float margin);
    bool IsBounceEnabled() const { return m_bBounce; }
    void SetBounceEnabled(bool enabled) { m_bBounce = enabled; }
    bool IsScrollBarEnabled() const { return m_bScrollBar; }
    void SetScrollBarEnabled(bool enabled) { Change(m_bScrollBar, enabled); }
    void SetContentSize(Size size) override;

    template <class T>
    T* PushBackCustomItem(std::unique_ptr<T> item) {
        m_bDirty = true;
        return m_pInner->AddChild(std::move(item));
    }
    void RemoveAllItems();
    std::vector<Node*> GetItems() const;
    size_t GetItemCount() const { return m_pInner->GetChildrenCount(); }

    Node* GetInnerContainer() const { return m_pInner; }
    Size GetInnerContainerSize();
    // Never smaller than the view; the next layout sizes it to the items again.
    void SetInnerContainerSize(Size size);

    float GetScrollOffset();
    float GetMaxScrollOffset();
    void SetScrollOffset(float offset);
    void JumpToTop();
    // Scrolls to the top over `time` seconds, evenly, or slowing down when attenuated.
    void ScrollToTop(float time, bool attenuated);

    void DoLayout() override;

protected:
    ListView(const ListView&) = default;
    std::unique_ptr<Node> CloneSelf() const override {
        return std::unique_ptr<Node>(new ListView(*this));
    }
    void OnClonedFrom(const Node& original) override;
    void OnTouchBegan(Vec2 world) override { m_lastTouch = world; }
    void OnTouchMoved(Vec2 world) override;

private:
    void PlaceInner();
    float ViewLength() const;

    ListDirection m_direction = ListDirection::kVertical;
    float m_fMargin = 0;
    bool m_bBounce = false;
    bool m_bScrollBar = true;
    bool m_bDirty = true;
    size_t m_nLaidOut = 0;
    float m_fOffset = 0;
    Vec2 m_lastTouch;
    Node* m_pInner;
};

}  // namespace engine
