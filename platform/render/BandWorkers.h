#pragma once
// BandWorkers: threads that draw a frame's bands beside the thread that asks for them. Run
// returns only when every band is drawn, so the nodes and caches the bands read stay as the
// asking (UI) thread left them, and nothing of a frame outlives it. Helpers sleep between
// frames; Prepare, called as a frame begins, wakes them while the caller plans it (one is
// woken and wakes the others, so the caller does not pay for waking them all), and they
// wait a moment awake for it. The threads block every signal: a signal meant for the
// program reaches the UI thread as before.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace render {

class BandWorkers {
public:
    // `helpers` threads beside the caller (none: Run works on the caller alone).
    explicit BandWorkers(size_t helpers);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    size_t Helpers() const { return m_threads.size(); }
    // A Run comes soon: the helpers wake and wait for it awake for a moment.
    void Prepare();
    // Calls job(i) once for each i below count, on the helpers and the calling thread.
    void Run(size_t count, const std::function<void(size_t)>& job);

    // Helpers worth starting on this machine: one core fewer than it has, at most 7.
    static size_t DefaultHelpers();

private:
    void Serve();
    // Does jobs of the round until none is left; the lock is held between them.
    void Work(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    // Under m_mutex:
    const std::function<void(size_t)>* m_job = nullptr;
    size_t m_count = 0, m_next = 0;
    uint64_t m_round = 0, m_prepared = 0;
    int m_sleeping = 0;
    bool m_stopping = false;
    // Also read without it, while waiting awake.
    std::atomic<uint64_t> m_published{0};
    std::atomic<size_t> m_finished{0};
    std::vector<std::thread> m_threads;
};

}  // namespace render
