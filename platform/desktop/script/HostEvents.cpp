/*
 * Queues events from several threads under one mutex until the loop takes them.
 */
#include "platform/desktop/script/HostEvents.h"

#include <utility>

namespace desktop {

void HostEvents::Add(HostEvent event) {
    std::function<void()> wake;
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(event));
        wake = m_wake;
    }
    // Called on a copy after unlocking, so the hook can call back into this object without
    // deadlock.
    if (wake) wake();
}

void HostEvents::SetWakeHook(std::function<void()> wake) {
    std::lock_guard lock(m_mutex);
    m_wake = std::move(wake);
}

std::vector<HostEvent> HostEvents::Take() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_pending, {});
}

}  // namespace desktop
