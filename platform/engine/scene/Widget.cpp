/*
 * Turns touches into a highlight state, subclass hooks and a listener call. HandleTouch updates
 * the highlight first, then runs the hook, and notifies last, because the listener may remove the
 * widget. A release counts as ended only if HitTest finds the point inside.
 */
#include "platform/engine/scene/Widget.h"

namespace engine {

// m_bHighlighted is left out and so starts false; a field added later must be listed here or
// copies lose its value.
Widget::Widget(const Widget& o)
    : Node(o),
      m_bTouchEnabled(o.m_bTouchEnabled),
      m_bBright(o.m_bBright),
      m_bSwallow(o.m_bSwallow),
      m_bZoomOnPress(o.m_bZoomOnPress),
      m_fZoomScale(o.m_fZoomScale),
      m_listener(o.m_listener) {}

bool Widget::HitTest(Vec2 world) const {
    Vec2 local;
    if (!ConvertToNodeSpace(world, local)) return false;
    return Rect{{}, GetContentSize()}.Contains(local);
}

void Widget::HandleTouch(TouchEventType type, Vec2 world) {
    switch (type) {
        case TouchEventType::kBegan:
            Change(m_bHighlighted, true);
            OnTouchBegan(world);
            break;
        case TouchEventType::kMoved:
            Change(m_bHighlighted, HitTest(world));
            OnTouchMoved(world);
            break;
        case TouchEventType::kEnded:
            Change(m_bHighlighted, false);
            if (!HitTest(world)) {
                // Changing type makes the listener hear canceled, and the break skips
                // OnReleasedInside.
                type = TouchEventType::kCanceled;
                break;
            }
            OnReleasedInside();
            break;
        case TouchEventType::kCanceled:
            Change(m_bHighlighted, false);
            break;
    }
    Notify(type);
}

void Widget::Notify(TouchEventType type) {
    // A copy: the listener may replace itself, or clone or remove this widget.
    if (auto listener = m_listener) listener(this, type);
}

std::unique_ptr<Node> Widget::CloneSelf() const {
    return std::unique_ptr<Node>(new Widget(*this));
}

}  // namespace engine
