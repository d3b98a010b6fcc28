/*
 * Hands callables from posting threads to the thread that calls RunPending, holding the lock just
 * to move them between lists.
 */
#include "platform/engine/schedule/UiThreadQueue.h"

#include <iterator>

namespace engine {

void UiThreadQueue::Post(std::function<void()> callable) {
    if (!callable) return;
    std::lock_guard lock(m_mutex);
    m_vtPending.push_back(std::move(callable));
}

void UiThreadQueue::RunPending() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_vtPending);
    }
    for (size_t i = 0; i < batch.size(); ++i) {
        try {
            batch[i]();
        } catch (...) {
            std::lock_guard lock(m_mutex);
            // The callable that threw is dropped: with A, B, C where B throws, C alone returns,
            // ahead of anything posted meanwhile.
            m_vtPending.insert(m_vtPending.begin(), std::make_move_iterator(batch.begin() + i + 1),
                               std::make_move_iterator(batch.end()));
            throw;
        }
    }
}

}  // namespace engine
