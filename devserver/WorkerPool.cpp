#include "devserver/WorkerPool.h"

#include <unistd.h>

#include <system_error>

CWorkerPool::~CWorkerPool() {
    Stop();
}

size_t CWorkerPool::Start(size_t nWorkers, ServeFn fnServe) {
    m_fnServe = std::move(fnServe);
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = false;
    }
    for (size_t i = 0; i < nWorkers; ++i) {
        try {
            m_vtThreads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // out of threads: serve with those there are
        }
    }
    return m_vtThreads.size();
}

bool CWorkerPool::WaitForIdleWorker() {
    std::unique_lock lock(m_mutex);
    m_cvIdle.wait(lock, [this] { return m_bStopping || m_nIdle > m_queue.size(); });
    return !m_bStopping;
}

void CWorkerPool::Hand(int nSocket) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_bStopping) {
            m_queue.push_back(nSocket);
            nSocket = -1;
        }
    }
    if (nSocket != -1) {
        close(nSocket);
        return;
    }
    m_cvQueue.notify_one();
}

void CWorkerPool::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    m_cvQueue.notify_all();
    m_cvIdle.notify_all();
    for (std::thread& thread : m_vtThreads) thread.join();
    m_vtThreads.clear();
    std::lock_guard lock(m_mutex);
    for (int nSocket : m_queue) close(nSocket);
    m_queue.clear();
}

void CWorkerPool::Work() {
    for (;;) {
        int nSocket = -1;
        {
            std::unique_lock lock(m_mutex);
            ++m_nIdle;
            m_cvIdle.notify_one();
            m_cvQueue.wait(lock, [this] { return m_bStopping || !m_queue.empty(); });
            --m_nIdle;
            if (m_bStopping) return;
            nSocket = m_queue.front();
            m_queue.pop_front();
        }
        m_fnServe(nSocket);
    }
}
