#pragma once
// Action: something a node does over frames (move, fade, ...). The engine's action
// manager starts it on its node and steps it once per frame with the frame's dt; a
// stopped action does nothing more, even if it is in the middle of a step.
namespace engine {

class Node;

class Action {
public:
    virtual ~Action() = default;

    virtual void StartWithTarget(Node* target) { m_pTarget = target; }
    // Advances by dt seconds.
    virtual void Step(double dt) = 0;
    virtual bool IsDone() const = 0;
    // Time of the last Step left over after the action was done, handed on by sequences.
    virtual double Overflow() const = 0;
    virtual void Stop() { m_bStopped = true; }
    bool IsStopped() const { return m_bStopped; }

    Node* GetTarget() const { return m_pTarget; }

private:
    Node* m_pTarget = nullptr;
    bool m_bStopped = false;
};

}  // namespace engine
