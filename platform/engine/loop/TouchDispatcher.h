#pragma once
// TouchDispatcher: turns touches at design points into widget events. A new touch goes
// to the topmost visible, touch-enabled widget under it (draw order reversed; clipping
// parents cut off what lies outside them); a swallowing widget keeps it from those
// below, a non-swallowing one lets it through to the next as well. Moves and the
// release go to the widgets that took the touch; a release off the widget arrives as
// canceled. Listeners may remove or clone widgets: removals wait until dispatch ends.
// A touch released on a text field focuses it for typing, as a phone opens its keyboard;
// any other touch that begins ends the editing. UI thread only.
#include <map>
#include <string>
#include <vector>

#include "platform/engine/geometry/Vec2.h"
#include "platform/engine/scene/NodeRef.h"
#include "platform/engine/scene/TouchEventType.h"

namespace engine {

class TextField;
class UiEngine;
class Widget;

class TouchDispatcher {
public:
    explicit TouchDispatcher(UiEngine& engine) : m_engine(engine) {}

    void TouchBegan(int id, Vec2 point);
    void TouchMoved(int id, Vec2 point);
    void TouchEnded(int id, Vec2 point);
    void TouchCanceled(int id);

    // The widgets a new touch at `point` would reach, topmost first.
    std::vector<Widget*> WidgetsAt(Vec2 point) const;
    // Touch down and up at one point.
    void Tap(Vec2 point);
    // For tests: taps the centre of the first node of that name in the running scene,
    // as a finger would; whatever lies above the node takes the tap. False when no such
    // node is shown.
    bool TapNodeByName(const std::string& name);

    // The field typing goes to, or null; it stays in the scene as long as it is focused.
    TextField* GetFocusedField() const;
    void ClearFocus() { SetFocus(nullptr); }

private:
    void Deliver(int id, TouchEventType type, Vec2 point);
    // Moves the focus, and the focus look with its caret, to `field` (null: none).
    void SetFocus(TextField* field);

    UiEngine& m_engine;
    std::map<int, std::vector<NodeRef>> m_mapOwners;
    NodeRef m_focus;
};

}  // namespace engine
