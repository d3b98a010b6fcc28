#pragma once
// Widget: a node that can take touches. The touch dispatcher hands it began, moved and
// ended/canceled as a phone gives them; the widget then calls its touch listener with
// itself and the kind. "Bright" is the normal look; a dim widget looks unavailable but
// its touch is switched separately. Zoom on press only changes the look (the renderer
// applies GetPressedZoom), never the hit area.
#include <functional>

#include "platform/engine/scene/Node.h"
#include "platform/engine/scene/TouchEventType.h"

namespace engine {

class Widget : public Node {
public:
    using TouchListener = std::function<void(Widget*, TouchEventType)>;

    Widget() = default;

    bool IsTouchEnabled() const { return m_bTouchEnabled; }
    void SetTouchEnabled(bool enabled) { m_bTouchEnabled = enabled; }
    bool IsBright() const { return m_bBright; }
    void SetBright(bool bright) { Change(m_bBright, bright); }
    // A swallowing widget keeps the touch from the widgets below it (the default).
    bool IsSwallowTouches() const { return m_bSwallow; }
    void SetSwallowTouches(bool swallow) { m_bSwallow = swallow; }
    bool IsPressedActionEnabled() const { return m_bZoomOnPress; }
    void SetPressedActionEnabled(bool enabled) { Change(m_bZoomOnPress, enabled); }
    float GetZoomScale() const { return m_fZoomScale; }
    void SetZoomScale(float scale) { Change(m_fZoomScale, scale); }
    // Held down with the finger still on it.
    bool IsHighlighted() const { return m_bHighlighted; }
    float GetPressedZoom() const {
        return m_bHighlighted && m_bZoomOnPress ? 1.0f + m_fZoomScale : 1.0f;
    }

    void AddTouchEventListener(TouchListener listener) { m_listener = std::move(listener); }
    bool HasTouchEventListener() const { return static_cast<bool>(m_listener); }

    // Geometry only: does this design point fall on the widget?
    bool HitTest(Vec2 world) const;
    // Called by the touch dispatcher.
    void HandleTouch(TouchEventType type, Vec2 world);

protected:
    // A copy is never held down, even when cloned in the middle of a touch.
    Widget(const Widget& other);
    std::unique_ptr<Node> CloneSelf() const override;
    // Hooks for controls with their own touch behaviour, run before the listener.
    virtual void OnTouchBegan(Vec2 /*world*/) {}
    virtual void OnTouchMoved(Vec2 /*world*/) {}
    virtual void OnReleasedInside() {}

private:
    void Notify(TouchEventType type);

    bool m_bTouchEnabled = false;
    bool m_bBright = true;
    bool m_bSwallow = true;
    bool m_bZoomOnPress = false;
    bool m_bHighlighted = false;
    float m_fZoomScale = 0.1f;
    TouchListener m_listener;
};

}  // namespace engine
