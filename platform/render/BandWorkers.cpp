#include "platform/render/BandWorkers.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>

namespace render {

namespace {

// How long a helper stays awake for a frame before it sleeps (the next of frames drawn one
// after another finds it awake), and the caller for the helpers' last bands.
constexpr auto kAwake = std::chrono::microseconds(250);

// A moment's pause of a thread that waits awake, light on a core's other thread.
void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#else
    std::this_thread::yield();
#endif
}

// Waits awake until `done` or the time is up; whether it is done.
template <class Done>
bool WaitAwake(Done done) {
    const auto until = std::chrono::steady_clock::now() + kAwake;
    while (!done()) {
        for (int i = 0; i < 64 && !done(); ++i) Pause();
        if (std::chrono::steady_clock::now() >= until) return done();
    }
    return true;
}

}  // namespace

BandWorkers::BandWorkers(size_t helpers) {
    // Started with every signal blocked, so the threads inherit the mask.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    m_threads.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i) m_threads.emplace_back([this] { Serve(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

BandWorkers::~BandWorkers() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_published = ++m_round;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

size_t BandWorkers::DefaultHelpers() {
    const size_t cores = std::thread::hardware_concurrency();
    return std::min<size_t>(cores > 1 ? cores - 1 : 0, 7);
}

void BandWorkers::Work(std::unique_lock<std::mutex>& lock) {
    while (m_next < m_count) {
        const size_t index = m_next++, count = m_count;
        const auto* job = m_job;
        lock.unlock();
        (*job)(index);
        // The round's own count: the next round may begin as soon as this one ends.
        const bool last = ++m_finished == count;
        lock.lock();
        if (last) m_done.notify_all();
    }
}

void BandWorkers::Prepare() {
    std::lock_guard lock(m_mutex);
    ++m_prepared;
    if (m_sleeping) m_wake.notify_one();
}

void BandWorkers::Run(size_t count, const std::function<void(size_t)>& job) {
    std::unique_lock lock(m_mutex);
    m_job = &job;
    m_count = count;
    m_next = 0;
    m_finished = 0;
    m_published = ++m_round;
    if (m_sleeping && count > 1) m_wake.notify_all();
    Work(lock);
    lock.unlock();
    if (!WaitAwake([&] { return m_finished == count; })) {
        lock.lock();
        m_done.wait(lock, [&] { return m_finished == count; });
    }
}

void BandWorkers::Serve() {
    uint64_t seen = 0, prepared = 0;
    while (true) {
        WaitAwake([&] { return m_published != seen; });
        std::unique_lock lock(m_mutex);
        ++m_sleeping;
        m_wake.wait(lock, [&] { return m_round != seen || m_prepared != prepared; });
        --m_sleeping;
        if (m_stopping) return;
        prepared = m_prepared;
        if (m_round == seen) {
            // Woken to get ready: the others too, then awake until the frame comes.
            if (m_sleeping) m_wake.notify_all();
            continue;
        }
        seen = m_round;
        Work(lock);
    }
}

}  // namespace render
