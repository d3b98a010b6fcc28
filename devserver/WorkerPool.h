#pragma once
// A fixed set of threads that serve accepted connections, one at a time each. The acceptor
// takes a connection only once a worker is free, so connections beyond the pool wait in the
// listen backlog, and no thread is made per connection (that can fail, and kill the server,
// when threads run out).
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    // Serves one accepted socket and closes it.
    using ServeFn = std::function<void(int socket)>;

    WorkerPool() = default;
    ~WorkerPool();  // stops the pool
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Starts up to `workers` threads and returns how many started: fewer when the system
    // has no more threads to give.
    size_t Start(size_t workers, ServeFn serve);
    // Blocks until a worker is free to take a socket; false once the pool stops.
    bool WaitForIdleWorker();
    // Hands an accepted socket to a free worker; after Stop the socket is closed at once.
    void Hand(int socket);
    // Waits for every worker to end its connection (serving ends when the server's wake
    // signal is set) and closes the sockets no worker took.
    void Stop();

private:
    void Work();

    ServeFn m_serve;
    std::vector<std::thread> m_threads;

    std::mutex m_mutex;
    std::condition_variable m_handed;       // workers wait for a socket
    std::condition_variable m_idleChanged;  // the acceptor waits for a free worker
    std::deque<int> m_queue;                // handed sockets no worker has taken yet
    size_t m_idle = 0;                      // workers waiting for a socket
    bool m_stopping = false;
};
