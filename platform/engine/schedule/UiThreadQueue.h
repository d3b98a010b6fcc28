#pragma once
// UiThreadQueue: callables posted from any thread, run on the UI thread in posting
// order. Post appends under the lock; the frame takes the whole list out and runs it
// after releasing the lock, so a callable that posts again lands in the next frame.
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class UiThreadQueue {
public:
    void Post(std::function<void()> callable);
    // UI thread: runs everything posted before the call, each once. If a callable
    // throws, the ones after it go back to the head of the queue for the next frame.
    void RunPending();

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_vtPending;
};

}  // namespace engine
