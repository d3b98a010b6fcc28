#pragma once
// Scheduler: per-node callbacks by key, once after a delay or every interval. Each call
// gets the time since the previous one (or since scheduling), measured up to and with
// the frame it runs in, so a countdown fed by it keeps to the clock. At most one call
// per entry per frame. Entries added during a step start counting with the next frame;
// an entry unscheduled during a step (even by itself) is never called again.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Node;

class Scheduler {
public:
    void Schedule(Node* target, const std::string& key, std::function<void(float)> callback,
                  float interval, bool once);
    void Unschedule(const Node* target, const std::string& key);
    void UnscheduleAllFor(const Node* target);
    bool IsScheduled(const Node* target, const std::string& key) const;
    void Update(double dt);
    size_t Size() const { return m_vtEntries.size(); }
    // A one-shot entry is still to run (an action deferred after a touch, say).
    bool HasPendingOnce() const;

private:
    struct Entry {
        Node* pTarget;
        std::string strKey;
        std::function<void(float)> callback;
        double fInterval;
        double fElapsed = 0;
        bool bOnce;
        bool bDead = false;
    };
    void Compact();

    // Entries by pointer: a running callback must not move while it runs.
    std::vector<std::unique_ptr<Entry>> m_vtEntries;
    bool m_bUpdating = false;
};

}  // namespace engine
