#pragma once
// HostEvents: what the application asked of the host (toasts, notifications, calls,
// keep-screen), as the host's shell hands it over from any thread: the UI thread, the
// workers, the watcher. The desktop loop takes the new ones each round.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace desktop {

struct HostEvent {
    enum class Kind { kToast, kNotification, kCall, kKeepScreen };
    Kind kind = Kind::kToast;
    std::vector<std::string> texts;  // toast 1, notification 3, call 1, keep-screen "true"/"false"
};

class HostEvents {
public:
    // Any thread.
    void Add(HostEvent event);
    // Called after every Add, on the adding thread: wakes the loop.
    void SetWakeHook(std::function<void()> wake);
    // The events added since the last call, oldest first.
    std::vector<HostEvent> Take();

private:
    std::mutex m_mutex;
    std::vector<HostEvent> m_pending;
    std::function<void()> m_wake;
};

}  // namespace desktop
