/*
 * Adds up frame time per callback entry and makes the call once the interval is reached. Schedule
 * first retires the entry with the same node and key, so at most one is live per pair.
 * Unscheduling marks entries dead, and Compact frees them at once or, during Update, after the
 * loop; a callback can thus remove its own entry while it runs.
 */
#include "platform/engine/schedule/Scheduler.h"

#include <algorithm>

namespace engine {

namespace {
// Frame times are 32-bit floats; sums of them must not miss an interval by rounding.
constexpr double kTimeSlack = 1e-6;
}  // namespace

void Scheduler::Schedule(Node* target, const std::string& key, std::function<void(float)> callback,
                         float interval, bool once) {
    Unschedule(target, key);
    auto entry = std::make_unique<Entry>();
    entry->pTarget = target;
    entry->strKey = key;
    entry->callback = std::move(callback);
    // An interval of 0 or less is stored as 0 and so comes due on the next step.
    entry->fInterval = interval > 0 ? interval : 0;
    entry->bOnce = once;
    m_vtEntries.push_back(std::move(entry));
}

void Scheduler::Unschedule(const Node* target, const std::string& key) {
    for (auto& entry : m_vtEntries)
        if (entry->pTarget == target && entry->strKey == key) entry->bDead = true;
    if (!m_bUpdating) Compact();
}

void Scheduler::UnscheduleAllFor(const Node* target) {
    for (auto& entry : m_vtEntries)
        if (entry->pTarget == target) entry->bDead = true;
    if (!m_bUpdating) Compact();
}

bool Scheduler::IsScheduled(const Node* target, const std::string& key) const {
    return std::any_of(m_vtEntries.begin(), m_vtEntries.end(), [&](const auto& e) {
        return !e->bDead && e->pTarget == target && e->strKey == key;
    });
}

bool Scheduler::HasPendingOnce() const {
    for (const auto& entry : m_vtEntries)
        if (entry->bOnce && !entry->bDead) return true;
    return false;
}

void Scheduler::Update(double dt) {
    if (m_vtEntries.empty()) return;
    m_bUpdating = true;
    // Entries added by callbacks lie beyond `count`: they start with the next frame.
    const size_t count = m_vtEntries.size();
    for (size_t i = 0; i < count; ++i) {
        Entry* entry = m_vtEntries[i].get();
        if (entry->bDead) continue;
        entry->fElapsed += dt;
        if (entry->fElapsed + kTimeSlack < entry->fInterval) continue;
        const auto passed = static_cast<float>(entry->fElapsed);
        // The excess is not carried over: at interval 0.1 and frames of 0.03 the call comes at
        // 0.12, gets 0.12, and counting restarts at 0.
        entry->fElapsed = 0;
        // Dead before the call, so the callback can schedule the same key again and leave just the
        // new entry live.
        if (entry->bOnce) entry->bDead = true;
        entry->callback(passed);
    }
    m_bUpdating = false;
    Compact();
}

void Scheduler::Compact() {
    std::erase_if(m_vtEntries, [](const auto& e) { return e->bDead; });
}

}  // namespace engine
