/*
 * The constructor binds and listens before it starts the thread, so a client can connect as soon
 * as the object exists. Serve takes one connection at a time: it reads up to the newline, records
 * the line, asks m_answer, replies and closes. m_answer runs on that thread, so whatever it shares
 * with the test needs its own synchronisation. The destructor stops and joins the thread before it
 * closes the socket.
 */
#pragma once
// A stand-in for the development server's control channel: a Unix-domain socket in a
// fresh folder, a thread answering one line per connection with what `answer` returns
// ("ok ...", "error: ..."), and every line it was sent, in order.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/TempFolder.h"

class FakeControl {
public:
    using Answer = std::function<std::string(const std::string& line)>;

    explicit FakeControl(Answer answer) : m_answer(std::move(answer)) {
        m_path = (m_dir.Path() / "control").string();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_path.c_str(), sizeof address.sun_path - 1);
        m_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(m_listen, 8) == 0)
            m_thread = std::thread([this] { Serve(); });
    }
    ~FakeControl() {
        m_stop = true;
        // No thread was started if bind or listen failed, hence the check.
        if (m_thread.joinable()) m_thread.join();
        close(m_listen);
    }

    const std::string& Path() const { return m_path; }
    std::vector<std::string> Lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    void Serve() {
        while (!m_stop) {
            pollfd waiting{m_listen, POLLIN, 0};
            // The 20 ms limit lets the loop notice m_stop when nobody connects.
            if (poll(&waiting, 1, 20) <= 0) continue;
            const int peer = accept(m_listen, nullptr, nullptr);
            if (peer < 0) continue;
            std::string line;
            char c;
            while (recv(peer, &c, 1, 0) == 1 && c != '\n') line += c;
            {
                // Recorded before the reply goes out, so a client that has its answer finds its
                // line in Lines(). The lock is released before m_answer runs.
                std::lock_guard lock(m_mutex);
                m_lines.push_back(line);
            }
            const std::string reply = m_answer(line) + "\n";
            // MSG_NOSIGNAL turns a peer that has already hung up into an error here instead of a
            // SIGPIPE that would end the test program.
            send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(peer);
        }
    }

    TempFolder m_dir;
    std::string m_path;
    Answer m_answer;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::thread m_thread;
};
