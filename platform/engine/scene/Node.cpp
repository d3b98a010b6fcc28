/*
 * Keeps the scene tree: a parent owns its children through unique_ptr, and m_pParent points back
 * without owning. MarkChanged takes a stamp from one clock and writes it up the chain of
 * ancestors, so RefreshLayout can pass over an unchanged subtree by comparing two numbers. Actions
 * and timers are held by the scene services under the node's address, so they must be dropped
 * before the node is gone. With no current services, the calls that need them do nothing or return
 * null, zero or false.
 */
#include "platform/engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/scene/SceneServices.h"
#include "platform/engine/schedule/Action.h"
#include "platform/engine/schedule/ActionManager.h"
#include "platform/engine/schedule/Scheduler.h"

namespace engine {

namespace {
// One clock for every node's changes: UI thread only, like the nodes.
uint64_t g_nChangeClock = 0;
}  // namespace

Node::Node() : m_token(std::make_shared<Node*>(this)) {
    MarkChanged();
}

// Parent, children, change stamps and token are left out on purpose: the copy gets a token that
// points to itself, and Clone adds copies of the children afterwards.
Node::Node(const Node& o)
    : m_strName(o.m_strName),
      m_nTag(o.m_nTag),
      m_position(o.m_position),
      m_anchor(o.m_anchor),
      m_size(o.m_size),
      m_fScaleX(o.m_fScaleX),
      m_fScaleY(o.m_fScaleY),
      m_fRotation(o.m_fRotation),
      m_nZOrder(o.m_nZOrder),
      m_bVisible(o.m_bVisible),
      m_bClipping(o.m_bClipping),
      m_nOpacity(o.m_nOpacity),
      m_color(o.m_color),
      m_token(std::make_shared<Node*>(this)) {
    MarkChanged();
}

uint64_t Node::GetLatestChangeStamp() {
    return g_nChangeClock;
}

void Node::MarkChanged() {
    m_nChanged = ++g_nChangeClock;
    // The walk includes this node, so m_nSubtreeChanged covers the node and all below it, while
    // m_nChanged speaks for the node alone.
    for (Node* n = this; n; n = n->m_pParent) n->m_nSubtreeChanged = m_nChanged;
}

Node::~Node() {
    // Children go first, so no descendant outlives its parent pointer.
    m_vtChildren.clear();
    // RemoveChild has already done this for the nodes it takes out; here it also covers nodes
    // destroyed in another way, such as with their parent.
    Cleanup();
}

void Node::Cleanup() {
    if (auto* services = SceneServices::Current()) {
        services->GetActionManager().RemoveAllFor(this);
        services->GetScheduler().UnscheduleAllFor(this);
    }
}

uint8_t Node::GetDisplayedOpacity() const {
    unsigned opacity = m_nOpacity;
    // Each step rounds down in whole numbers: 128 under a parent of 128 gives 16384 / 255 = 64.
    for (const Node* p = m_pParent; p; p = p->m_pParent) opacity = opacity * p->m_nOpacity / 255;
    return static_cast<uint8_t>(opacity);
}

void Node::AddChildNode(std::unique_ptr<Node> child) {
    if (!child) return;
    // The link must be set before MarkChanged, which climbs through it to stamp the new ancestors.
    child->m_pParent = this;
    // The new subtree is drawn where it is; the parent's box takes it in.
    child->MarkChanged();
    m_vtChildren.push_back(std::move(child));
}

Node* Node::GetChildByName(const std::string& name) const {
    for (const auto& child : m_vtChildren)
        if (child->m_strName == name) return child.get();
    return nullptr;
}

Node* Node::GetChildByTag(int tag) const {
    for (const auto& child : m_vtChildren)
        if (child->m_nTag == tag) return child.get();
    return nullptr;
}

// Searches depth first and starts with this node itself, whereas GetChildByName looks at direct
// children only.
Node* Node::FindNodeByName(const std::string& name) {
    if (m_strName == name) return this;
    for (const auto& child : m_vtChildren)
        if (Node* found = child->FindNodeByName(name)) return found;
    return nullptr;
}

// Hands ownership to the caller, or null when the node is not a direct child. Actions and timers
// are left registered, so a node taken by DetachFromParent keeps them; RemoveChild stops them
// itself.
std::unique_ptr<Node> Node::TakeChild(Node* child) {
    auto it = std::find_if(m_vtChildren.begin(), m_vtChildren.end(),
                           [child](const auto& c) { return c.get() == child; });
    if (it == m_vtChildren.end()) return nullptr;
    std::unique_ptr<Node> taken = std::move(*it);
    m_vtChildren.erase(it);
    taken->m_pParent = nullptr;
    // Where the child was drawn lies within this node's subtree box: redrawn from it.
    MarkChanged();
    return taken;
}

void Node::CleanupSubtree() {
    Cleanup();
    for (const auto& child : m_vtChildren) child->CleanupSubtree();
}

void Node::RemoveChild(Node* child) {
    auto taken = TakeChild(child);
    if (!taken) return;
    // Stopped now, so nothing more of the subtree runs this frame; destroyed after it.
    taken->CleanupSubtree();
    // Without services nothing takes the subtree over, and it is destroyed when this method
    // returns.
    if (auto* services = SceneServices::Current()) services->Dispose(std::move(taken));
}

void Node::RemoveFromParent() {
    if (m_pParent) m_pParent->RemoveChild(this);
}

void Node::RemoveAllChildren() {
    while (!m_vtChildren.empty()) RemoveChild(m_vtChildren.back().get());
}

std::unique_ptr<Node> Node::DetachFromParent() {
    return m_pParent ? m_pParent->TakeChild(this) : nullptr;
}

std::unique_ptr<Node> Node::CloneSelf() const {
    return std::unique_ptr<Node>(new Node(*this));
}

// CloneSelf is virtual, so each node in the tree is copied as its own class. OnClonedFrom runs
// once the children are in place at the same indexes, which lets an override such as ListView's
// find its own child again.
std::unique_ptr<Node> Node::Clone() const {
    auto copy = CloneSelf();
    for (const auto& child : m_vtChildren) copy->AddChildNode(child->Clone());
    copy->OnClonedFrom(*this);
    return copy;
}

// On a null return the action is destroyed with the parameter. Otherwise the manager takes
// ownership.
Action* Node::RunAction(std::unique_ptr<Action> action) {
    auto* services = SceneServices::Current();
    if (!services || !action) return nullptr;
    return services->GetActionManager().Add(this, std::move(action));
}

void Node::StopAction(Action* action) {
    if (auto* services = SceneServices::Current()) services->GetActionManager().Remove(action);
}

void Node::StopAllActions() {
    if (auto* services = SceneServices::Current()) services->GetActionManager().RemoveAllFor(this);
}

int Node::GetNumberOfRunningActions() const {
    auto* services = SceneServices::Current();
    return services ? services->GetActionManager().CountFor(this) : 0;
}

void Node::Schedule(const std::string& key, std::function<void(float)> callback, float interval) {
    if (auto* services = SceneServices::Current())
        services->GetScheduler().Schedule(this, key, std::move(callback), interval, false);
}

void Node::ScheduleOnce(const std::string& key, std::function<void(float)> callback, float delay) {
    if (auto* services = SceneServices::Current())
        services->GetScheduler().Schedule(this, key, std::move(callback), delay, true);
}

void Node::Unschedule(const std::string& key) {
    if (auto* services = SceneServices::Current()) services->GetScheduler().Unschedule(this, key);
}

void Node::UnscheduleAll() {
    if (auto* services = SceneServices::Current()) services->GetScheduler().UnscheduleAllFor(this);
}

bool Node::IsScheduled(const std::string& key) const {
    auto* services = SceneServices::Current();
    return services && services->GetScheduler().IsScheduled(this, key);
}

Affine Node::GetNodeToParentTransform() const {
    // translate(position) * rotate * scale * translate(-anchor in points)
    const float radians = -m_fRotation * std::numbers::pi_v<float> / 180.0f;  // clockwise
    const float cosine = std::cos(radians), sine = std::sin(radians);
    const float ax = m_anchor.x * m_size.width, ay = m_anchor.y * m_size.height;
    Affine t;
    t.a = cosine * m_fScaleX;
    t.b = sine * m_fScaleX;
    t.c = -sine * m_fScaleY;
    t.d = cosine * m_fScaleY;
    // The translation is picked so that the anchor point lands on m_position. For size 100 by 50,
    // anchor (0.5, 0.5), position (200, 100) and no turn or scaling, ax is 50 and ay 25, so tx is
    // 150 and ty is 75.
    t.tx = m_position.x - (t.a * ax + t.c * ay);
    t.ty = m_position.y - (t.b * ax + t.d * ay);
    return t;
}

Affine Node::GetNodeToWorldTransform() const {
    Affine t = GetNodeToParentTransform();
    // Each parent multiplies from the left, so a point passes through the node's own transform
    // first and the root's last.
    for (const Node* p = m_pParent; p; p = p->m_pParent) t = p->GetNodeToParentTransform() * t;
    return t;
}

static Rect BoundsOf(const Affine& t, Size size) {
    // All four corners are needed, since a turn or a negative scale can make any of them the
    // outermost.
    const Vec2 corners[4] = {t.Apply({0, 0}), t.Apply({size.width, 0}), t.Apply({0, size.height}),
                             t.Apply({size.width, size.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

Rect Node::GetBoundingBox() const {
    return BoundsOf(GetNodeToParentTransform(), m_size);
}

Rect Node::GetWorldBoundingBox() const {
    return BoundsOf(GetNodeToWorldTransform(), m_size);
}

bool Node::ConvertToNodeSpace(Vec2 world, Vec2& local) const {
    Affine inverse;
    // A transform squashed flat, for example by a zero scale, has no inverse; local is then left
    // as it was.
    if (!GetNodeToWorldTransform().Invert(inverse)) return false;
    local = inverse.Apply(world);
    return true;
}

std::vector<Node*> Node::GetChildrenInDrawOrder() const {
    std::vector<Node*> order;
    order.reserve(m_vtChildren.size());
    for (const auto& child : m_vtChildren) order.push_back(child.get());
    // The stable sort keeps children of equal z order in the order they were added.
    std::stable_sort(order.begin(), order.end(),
                     [](const Node* l, const Node* r) { return l->m_nZOrder < r->m_nZOrder; });
    return order;
}

void Node::VisitInDrawOrder(const std::function<void(Node&, int)>& visit) {
    VisitInDrawOrder(visit, 0);
}

void Node::VisitInDrawOrder(const std::function<void(Node&, int)>& visit, int depth) {
    // A hidden node takes its whole subtree out of the walk.
    if (!m_bVisible) return;
    bool selfDone = false;
    for (Node* child : GetChildrenInDrawOrder()) {
        // The node comes after its children of negative z order and before the rest: with children
        // at -1, 0 and 2 the visits run -1, self, 0, 2.
        if (!selfDone && child->m_nZOrder >= 0) visit(*this, depth), selfDone = true;
        child->VisitInDrawOrder(visit, depth + 1);
    }
    // Reached with the node still unvisited when it has no children or only ones of negative z
    // order.
    if (!selfDone) visit(*this, depth);
}

void Node::RefreshLayout() {
    // A layout depends on the node's own subtree alone: one unchanged since its last layout
    // is laid out still, and the walk leaves it, so a frame lays out only what changed.
    if (m_nLaidOut == m_nSubtreeChanged) return;
    // The node lays out before its children, so sizes it gives them are in place for their own
    // layouts. Those may stamp this node again, which is why m_nLaidOut is taken last.
    DoLayout();
    for (const auto& child : m_vtChildren) child->RefreshLayout();
    // The layout's own moves are part of it.
    m_nLaidOut = m_nSubtreeChanged;
}

}  // namespace engine
