/*
 * Stacks items inside one inner node and scrolls by moving that node. Changes to direction,
 * margin, size or items raise m_bDirty; DoLayout then sizes the inner node, places the items,
 * clamps the offset and calls PlaceInner, which turns the offset into a position. GetScrollOffset
 * and SetScrollOffset lay out first, so they work against the current items. GetMaxScrollOffset
 * does not, because DoLayout itself calls it.
 */
#include "platform/engine/scene/ListView.h"

#include <algorithm>

namespace engine {

namespace {
const char* const kScrollKey = "list-view-scroll-to-top";
}

// The inner node is owned as a child of the view; m_pInner merely points at it.
ListView::ListView() : m_pInner(AddChild(std::make_unique<Node>())) {
    SetTouchEnabled(true);
    SetClippingEnabled(true);
}

void ListView::SetDirection(ListDirection direction) {
    m_direction = direction;
    m_bDirty = true;
    MarkChanged();
}

void ListView::SetItemsMargin(float margin) {
    m_fMargin = margin;
    m_bDirty = true;
    MarkChanged();
}

void ListView::SetContentSize(Size size) {
    Widget::SetContentSize(size);
    m_bDirty = true;
}

void ListView::RemoveAllItems() {
    m_pInner->RemoveAllChildren();
    m_fOffset = 0;
    m_bDirty = true;
}

std::vector<Node*> ListView::GetItems() const {
    std::vector<Node*> items;
    items.reserve(m_pInner->GetChildrenCount());
    for (const auto& child : m_pInner->GetChildren()) items.push_back(child.get());
    return items;
}

Size ListView::GetInnerContainerSize() {
    DoLayout();
    return m_pInner->GetContentSize();
}

void ListView::SetInnerContainerSize(Size size) {
    const Size view = GetContentSize();
    m_pInner->SetContentSize(
        {std::max(size.width, view.width), std::max(size.height, view.height)});
    // A smaller container may leave the old offset beyond the new maximum.
    m_fOffset = std::clamp(m_fOffset, 0.0f, GetMaxScrollOffset());
    PlaceInner();
}

float ListView::ViewLength() const {
    switch (m_direction) {
        case ListDirection::kVertical:
            return GetContentSize().height;
        case ListDirection::kHorizontal:
            return GetContentSize().width;
        case ListDirection::kNone:
            break;
    }
    return 0;
}

float ListView::GetScrollOffset() {
    DoLayout();
    return m_fOffset;
}

float ListView::GetMaxScrollOffset() {
    const Size inner = m_pInner->GetContentSize();
    const float length = m_direction == ListDirection::kHorizontal ? inner.width : inner.height;
    return std::max(0.0f, length - ViewLength());
}

void ListView::SetScrollOffset(float offset) {
    DoLayout();
    m_fOffset = std::clamp(offset, 0.0f, GetMaxScrollOffset());
    PlaceInner();
}

void ListView::JumpToTop() {
    Unschedule(kScrollKey);
    SetScrollOffset(0);
}

void ListView::ScrollToTop(float time, bool attenuated) {
    // Besides jumping at once, this keeps a zero time out of the division below.
    if (time <= 0) return JumpToTop();
    const float start = GetScrollOffset();
    // std::function may copy its target, so the running total is shared by the copies.
    auto elapsed = std::make_shared<float>(0.0f);
    Schedule(
        kScrollKey,
        [this, start, time, attenuated, elapsed](float dt) {
            *elapsed += dt;
            // With start 100, time 2 and 1 second gone, t is 0.5: even progress of 0.5 leaves the
            // offset at 50, attenuated progress of 0.75 leaves 25. The cap at 1 makes the last
            // step land on 0.
            const float t = std::min(1.0f, *elapsed / time);
            const float progress = attenuated ? 1 - (1 - t) * (1 - t) : t;
            SetScrollOffset(start * (1 - progress));
            if (t >= 1.0f) Unschedule(kScrollKey);
        },
        0.0f);
}

void ListView::DoLayout() {
    // The count is compared too, because items can be added or removed through the inner node
    // without raising m_bDirty.
    if (!m_bDirty && m_nLaidOut == m_pInner->GetChildrenCount()) return;
    m_bDirty = false;
    const auto& items = m_pInner->GetChildren();
    m_nLaidOut = items.size();
    const Size view = GetContentSize();
    // Margins lie only between items: three items of 50 with a margin of 10 make 170, not 180.
    float length = items.empty() ? 0 : m_fMargin * static_cast<float>(items.size() - 1);
    for (const auto& item : items) {
        const Size size = item->GetContentSize();
        length += m_direction == ListDirection::kHorizontal ? size.width : size.height;
    }
    Size inner = view;
    if (m_direction == ListDirection::kVertical) inner.height = std::max(view.height, length);
    if (m_direction == ListDirection::kHorizontal) inner.width = std::max(view.width, length);
    m_pInner->SetContentSize(inner);

    // y grows upward, so a vertical list starts at the top edge and steps down. For those three
    // items in an inner height of 170, the lower edges come out at 120, 60 and 0.
    float cursor = m_direction == ListDirection::kVertical ? inner.height : 0;
    for (const auto& item : items) {
        const Size size = item->GetContentSize();
        const Vec2 anchor = item->GetAnchorPoint();
        if (m_direction == ListDirection::kVertical) {
            cursor -= size.height;
            // A node's position is where its anchor point goes, so the anchor's share of the size
            // is added to the item's lower left corner.
            item->SetPosition({anchor.x * size.width, cursor + anchor.y * size.height});
            cursor -= m_fMargin;
        } else if (m_direction == ListDirection::kHorizontal) {
            item->SetPosition({cursor + anchor.x * size.width,
                               (inner.height - size.height) / 2 + anchor.y * size.height});
            cursor += size.width + m_fMargin;
        }
    }
    m_fOffset = std::clamp(m_fOffset, 0.0f, GetMaxScrollOffset());
    PlaceInner();
}

void ListView::PlaceInner() {
    const Size inner = m_pInner->GetContentSize();
    if (m_direction == ListDirection::kHorizontal)
        m_pInner->SetPosition({-m_fOffset, 0});
    else
        m_pInner->SetPosition({0, GetContentSize().height - inner.height + m_fOffset});
}

void ListView::OnClonedFrom(const Node& original) {
    const auto& source = static_cast<const ListView&>(original);
    const auto& theirs = source.GetChildren();
    // The member copy left m_pInner pointing into the original. Clone adds the children in their
    // old order, so the same index finds the copy's own inner node.
    for (size_t i = 0; i < theirs.size(); ++i)
        if (theirs[i].get() == source.m_pInner) m_pInner = GetChildren()[i].get();
    m_bDirty = true;
}

void ListView::OnTouchMoved(Vec2 world) {
    const Vec2 delta = world - m_lastTouch;
    m_lastTouch = world;
    // A finger moving up pulls the list up: further from its top.
    if (m_direction == ListDirection::kVertical) SetScrollOffset(GetScrollOffset() + delta.y);
    // The sign is opposite to the vertical case: a finger moving left has a negative delta.x and
    // must increase the offset.
    if (m_direction == ListDirection::kHorizontal) SetScrollOffset(GetScrollOffset() - delta.x);
}

}  // namespace engine
