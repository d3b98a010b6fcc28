/*
 * Passes sockets from an acceptor to worker threads through a locked queue. The acceptor calls
 * WaitForIdleWorker and then Hand, while each worker loops in Work. Stop raises a flag that both
 * sides check, joins the workers and then closes what is left.
 */
#include "devserver/WorkerPool.h"

#include <unistd.h>

#include <system_error>

WorkerPool::~WorkerPool() {
    Stop();
}

size_t WorkerPool::Start(size_t workers, ServeFn serve) {
    m_serve = std::move(serve);
    {
        std::lock_guard lock(m_mutex);
        m_stopping = false;
    }
    for (size_t i = 0; i < workers; ++i) {
        try {
            m_threads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // out of threads: serve with those there are
        }
    }
    return m_threads.size();
}

bool WorkerPool::WaitForIdleWorker() {
    std::unique_lock lock(m_mutex);
    // A worker counts as idle until it wakes, so queued sockets are set against the idle: two idle
    // and one queued leave one free.
    m_idleChanged.wait(lock, [this] { return m_stopping || m_idle > m_queue.size(); });
    return !m_stopping;
}

void WorkerPool::Hand(int socket) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_queue.push_back(socket);
            socket = -1;
        }
    }
    if (socket != -1) {
        close(socket);
        return;
    }
    m_handed.notify_one();
}

void WorkerPool::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_handed.notify_all();
    m_idleChanged.notify_all();
    for (std::thread& thread : m_threads) thread.join();
    m_threads.clear();
    std::lock_guard lock(m_mutex);
    for (int socket : m_queue) close(socket);
    m_queue.clear();
}

void WorkerPool::Work() {
    for (;;) {
        int socket = -1;
        {
            std::unique_lock lock(m_mutex);
            ++m_idle;
            m_idleChanged.notify_one();
            m_handed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            --m_idle;
            // Sockets still queued are left to Stop, which closes them after the join.
            if (m_stopping) return;
            socket = m_queue.front();
            m_queue.pop_front();
        }
        m_serve(socket);
    }
}
