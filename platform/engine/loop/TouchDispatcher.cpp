/*
 * Routes each touch from a design point to widgets of the running scene. TouchBegan searches the
 * scene tree and stores the widgets it finds as owners under the touch id; Deliver then hands
 * moves, the end or a cancel to those same owners without searching again. Owners and the focused
 * field are held as NodeRef, and each owner is resolved and checked again just before it is
 * called, because an earlier listener may have changed the tree. Focus moves at both ends of a
 * touch: a begin may clear it, an end may set it.
 */
#include "platform/engine/loop/TouchDispatcher.h"

#include <algorithm>

#include "platform/engine/loop/UiEngine.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/TextField.h"
#include "platform/engine/scene/Widget.h"

namespace engine {

namespace {

// Collects touchable widgets under the point in draw order.
void Collect(Node& node, Vec2 point, std::vector<Widget*>& hits) {
    if (!node.IsVisible()) return;
    // A point outside a clipping node drops the whole subtree, even children that stick out. A
    // failed conversion to the node's space counts as outside.
    if (node.IsClippingEnabled()) {
        Vec2 local;
        if (!node.ConvertToNodeSpace(point, local) ||
            !Rect{{}, node.GetContentSize()}.Contains(local))
            return;
    }
    // Children with a negative z-order draw behind their parent, so the node adds itself just
    // before the first child at zero or above. With children at -1, 0 and 2 the order is -1, self,
    // 0, 2. The flag stops a second entry; the call after the loop covers a node without such a
    // child.
    bool selfDone = false;
    auto self = [&] {
        if (selfDone) return;
        selfDone = true;
        auto* widget = dynamic_cast<Widget*>(&node);
        if (widget && widget->IsTouchEnabled() && widget->HitTest(point)) hits.push_back(widget);
    };
    for (Node* child : node.GetChildrenInDrawOrder()) {
        if (child->GetLocalZOrder() >= 0) self();
        Collect(*child, point, hits);
    }
    self();
}

bool InScene(const Node* node, const Scene* scene) {
    while (node && node != scene) node = node->GetParent();
    return node != nullptr;
}

// Stricter than InScene: a hidden node anywhere on the way up, the scene included, also gives
// false.
bool ShownInScene(const Node* node, const Scene* scene) {
    for (; node; node = node->GetParent()) {
        if (!node->IsVisible()) return false;
        if (node == scene) return true;
    }
    return false;
}

}  // namespace

std::vector<Widget*> TouchDispatcher::WidgetsAt(Vec2 point) const {
    std::vector<Widget*> hits;
    if (Scene* scene = m_engine.GetRunningScene()) {
        // Positions may have changed since the last frame's layout, so they are brought up to date
        // before the hit test.
        scene->RefreshLayout();
        Collect(*scene, point, hits);
    }
    std::reverse(hits.begin(), hits.end());
    return hits;
}

void TouchDispatcher::TouchBegan(int id, Vec2 point) {
    UiEngine::CallbackScope scope(m_engine);
    auto& owners = m_mapOwners[id];
    owners.clear();
    for (Widget* widget : WidgetsAt(point)) {
        owners.push_back(widget->GetRef());
        if (widget->IsSwallowTouches()) break;
    }
    // A touch that begins on the focused field itself keeps the focus.
    if (owners.empty() || owners.front().Get() != m_focus.Get()) SetFocus(nullptr);
    // References first, delivery after: a listener may remove the widgets below.
    for (const NodeRef& ref : std::vector<NodeRef>(owners)) {
        auto* widget = ref.As<Widget>();
        if (widget && InScene(widget, m_engine.GetRunningScene()))
            widget->HandleTouch(TouchEventType::kBegan, point);
    }
}

void TouchDispatcher::TouchMoved(int id, Vec2 point) {
    Deliver(id, TouchEventType::kMoved, point);
}

void TouchDispatcher::TouchEnded(int id, Vec2 point) {
    Deliver(id, TouchEventType::kEnded, point);
}

void TouchDispatcher::TouchCanceled(int id) {
    Deliver(id, TouchEventType::kCanceled, {});
}

void TouchDispatcher::Deliver(int id, TouchEventType type, Vec2 point) {
    auto it = m_mapOwners.find(id);
    if (it == m_mapOwners.end()) return;
    // Delivery runs on a copy, with the entry already erased on an end or cancel, so a listener
    // may start or finish touches, even under this id, without upsetting this loop.
    std::vector<NodeRef> owners = it->second;
    if (type != TouchEventType::kMoved) m_mapOwners.erase(it);
    UiEngine::CallbackScope scope(m_engine);
    for (const NodeRef& ref : owners) {
        auto* widget = ref.As<Widget>();
        if (widget && InScene(widget, m_engine.GetRunningScene())) widget->HandleTouch(type, point);
    }
    // The topmost widget decides: a field under an overlay gets no keyboard.
    auto* field = owners.empty() ? nullptr : owners.front().As<TextField>();
    if (type == TouchEventType::kEnded && field && field->HitTest(point) &&
        InScene(field, m_engine.GetRunningScene()))
        SetFocus(field);
}

void TouchDispatcher::SetFocus(TextField* field) {
    auto* focused = m_focus.As<TextField>();
    if (focused == field) return;
    if (focused) focused->SetFocused(false);
    m_focus = field ? field->GetRef() : NodeRef{};
    if (field) field->SetFocused(true);
}

TextField* TouchDispatcher::GetFocusedField() const {
    // A hidden or disabled field is not reported but keeps the focus, so it is returned again once
    // shown and enabled.
    auto* field = m_focus.As<TextField>();
    return field && ShownInScene(field, m_engine.GetRunningScene()) && field->IsTouchEnabled()
               ? field
               : nullptr;
}

void TouchDispatcher::Tap(Vec2 point) {
    // An id no finger uses, so a tap never disturbs a touch in progress.
    constexpr int kTapId = -1000;
    TouchBegan(kTapId, point);
    TouchEnded(kTapId, point);
}

bool TouchDispatcher::TapNodeByName(const std::string& name) {
    Scene* scene = m_engine.GetRunningScene();
    Node* node = scene ? scene->FindNodeByName(name) : nullptr;
    if (!node || !ShownInScene(node, scene)) return false;
    scene->RefreshLayout();
    Tap(node->GetWorldBoundingBox().Center());
    return true;
}

}  // namespace engine
