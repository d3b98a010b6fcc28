#pragma once
// Node: one element of the scene graph. A node owns its children; everything else
// (screen code, lists of widgets, touches in progress) holds plain or NodeRef pointers.
// Geometry: `Position` places the anchor point in the parent's space; the node's own
// space has its origin at the bottom-left corner of its content, y pointing up;
// rotation is in degrees, clockwise. Actions and schedules run on the UI thread through
// the scene services (the loop's engine) and end with the node. All of it is UI-thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/geometry/Affine.h"
#include "platform/engine/geometry/Color.h"
#include "platform/engine/geometry/Rect.h"
#include "platform/engine/scene/NodeRef.h"

namespace engine {

class Action;

class Node {
public:
    Node();
    virtual ~Node();
    Node& operator=(const Node&) = delete;

    // Creates a node of type T and runs its creation hook; null when the hook fails.
    template <class T>
    static std::unique_ptr<T> Create() {
        auto node = std::make_unique<T>();
        if (!node->Init()) return nullptr;
        return node;
    }
    // Creation hook, run once right after construction by Create.
    virtual bool Init() { return true; }
    // On-screen hook: run once the scene holding the node is on screen, parents first.
    virtual void OnEnterTransitionDidFinish() {}

    // Identity.
    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    int GetTag() const { return m_nTag; }
    void SetTag(int tag) { m_nTag = tag; }

    // Geometry.
    Vec2 GetPosition() const { return m_position; }
    void SetPosition(Vec2 position) { Change(m_position, position); }
    Vec2 GetAnchorPoint() const { return m_anchor; }
    void SetAnchorPoint(Vec2 anchor) { Change(m_anchor, anchor); }
    Size GetContentSize() const { return m_size; }
    virtual void SetContentSize(Size size) { Change(m_size, size); }
    float GetScaleX() const { return m_fScaleX; }
    float GetScaleY() const { return m_fScaleY; }
    void SetScale(float scale) { SetScale(scale, scale); }
    void SetScale(float sx, float sy) { Change(m_fScaleX, sx), Change(m_fScaleY, sy); }
    float GetRotation() const { return m_fRotation; }
    void SetRotation(float degrees) { Change(m_fRotation, degrees); }
    int GetLocalZOrder() const { return m_nZOrder; }
    void SetLocalZOrder(int z) { Change(m_nZOrder, z); }

    // Look.
    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool visible) { Change(m_bVisible, visible); }
    uint8_t GetOpacity() const { return m_nOpacity; }
    void SetOpacity(uint8_t opacity) { Change(m_nOpacity, opacity); }
    // Opacity as drawn: own opacity times every ancestor's, so a fading panel fades all.
    uint8_t GetDisplayedOpacity() const;
    Color GetColor() const { return m_color; }
    void SetColor(Color color) { Change(m_color, color); }
    // Children outside the content rectangle are neither drawn nor touched.
    bool IsClippingEnabled() const { return m_bClipping; }
    void SetClippingEnabled(bool clipping) { Change(m_bClipping, clipping); }

    // Changes, for a renderer that redraws only what changed since its last frame. Every
    // change to what a node shows (geometry, look, text, picture, children) takes a new
    // stamp from one clock; its ancestors take it as their subtree's. An action's step
    // changes its node through these setters like any other caller.
    uint64_t GetChangeStamp() const { return m_nChanged; }
    uint64_t GetSubtreeChangeStamp() const { return m_nSubtreeChanged; }
    // The newest stamp given so far.
    static uint64_t GetLatestChangeStamp();
    // What the node draws changed; the setters call it, so do subclasses for their looks.
    void MarkChanged();
    // Where a renderer last drew the node's own look and its whole subtree (in its frame's
    // pixels), so that the place a node leaves is redrawn too. Kept here for the renderer,
    // which alone reads and writes it.
    struct DrawnBoxes {
        Rect own;
        Rect subtree;
    };
    DrawnBoxes& GetDrawnBoxes() const { return m_drawn; }

    // Tree. Children are owned; AddChild returns the node as added.
    Node* GetParent() const { return m_pParent; }
    template <class T>
    T* AddChild(std::unique_ptr<T> child) {
        T* raw = child.get();
        AddChildNode(std::unique_ptr<Node>(std::move(child)));
        return raw;
    }
    const std::vector<std::unique_ptr<Node>>& GetChildren() const { return m_vtChildren; }
    size_t GetChildrenCount() const { return m_vtChildren.size(); }
    Node* GetChildByName(const std::string& name) const;  // direct children only
    Node* GetChildByTag(int tag) const;                   // direct children only
    Node* FindNodeByName(const std::string& name);        // this node or any descendant
    // Removal with cleanup: stops the subtree's actions and schedules at once and
    // destroys it, deferred to the end of the current frame or callback when one runs.
    void RemoveFromParent();
    void RemoveChild(Node* child);
    void RemoveAllChildren();
    // Takes the node out of its parent without cleanup, for moving it elsewhere.
    std::unique_ptr<Node> DetachFromParent();

    // Whole-subtree copy with names, tags, geometry, looks and listeners; actions and
    // schedules are not copied.
    virtual std::unique_ptr<Node> Clone() const;

    // Actions (run by the engine's action manager, one step per frame).
    Action* RunAction(std::unique_ptr<Action> action);
    void StopAction(Action* action);
    void StopAllActions();
    int GetNumberOfRunningActions() const;

    // Schedules, by key; scheduling a key again replaces it. The callback gets the time
    // since its previous call (or since it was scheduled).
    void Schedule(const std::string& key, std::function<void(float)> callback, float interval);
    void ScheduleOnce(const std::string& key, std::function<void(float)> callback, float delay);
    void Unschedule(const std::string& key);
    void UnscheduleAll();
    bool IsScheduled(const std::string& key) const;

    // Transforms and bounds.
    Affine GetNodeToParentTransform() const;
    Affine GetNodeToWorldTransform() const;
    Rect GetBoundingBox() const;       // in the parent's space
    Rect GetWorldBoundingBox() const;  // in design (world) space
    // Design point to this node's space; false when the node is degenerate (scale 0).
    bool ConvertToNodeSpace(Vec2 world, Vec2& local) const;

    // Draw order: children with negative z, then this node, then the rest; equal z keep
    // the order they were added in.
    std::vector<Node*> GetChildrenInDrawOrder() const;
    // Walks the visible tree in draw order; `visit` gets each node and its depth.
    void VisitInDrawOrder(const std::function<void(Node&, int depth)>& visit);

    // Lays out this subtree: each node's DoLayout, parents first, leaving out subtrees
    // unchanged since they were last laid out (a layout depends on its subtree alone). The
    // engine runs it once per frame on the running scene; the renderer before drawing.
    void RefreshLayout();
    // Containers that place their children (list views) do it here.
    virtual void DoLayout() {}

    NodeRef GetRef() const { return NodeRef(m_token); }

protected:
    // Sets a property and marks the node changed when the value is new.
    template <class T>
    void Change(T& property, const T& value) {
        if (property == value) return;
        property = value;
        MarkChanged();
    }

    // Copies this node's own properties (not parent, children, actions or schedules).
    Node(const Node& other);
    virtual std::unique_ptr<Node> CloneSelf() const;
    // Lets a container fix its own pointers into a freshly cloned subtree.
    virtual void OnClonedFrom(const Node& /*original*/) {}

private:
    void AddChildNode(std::unique_ptr<Node> child);
    std::unique_ptr<Node> TakeChild(Node* child);
    void Cleanup();
    void CleanupSubtree();
    void VisitInDrawOrder(const std::function<void(Node&, int)>& visit, int depth);

    std::string m_strName;
    int m_nTag = -1;
    Vec2 m_position;
    Vec2 m_anchor;
    Size m_size;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    float m_fRotation = 0.0f;
    int m_nZOrder = 0;
    bool m_bVisible = true;
    bool m_bClipping = false;
    uint8_t m_nOpacity = 255;
    Color m_color;
    uint64_t m_nChanged = 0;
    uint64_t m_nSubtreeChanged = 0;
    uint64_t m_nLaidOut = 0;  // the subtree's stamp when it was last laid out
    mutable DrawnBoxes m_drawn;

    Node* m_pParent = nullptr;
    std::vector<std::unique_ptr<Node>> m_vtChildren;
    std::shared_ptr<Node*> m_token;
};

}  // namespace engine
