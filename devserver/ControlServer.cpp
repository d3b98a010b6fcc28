#include "devserver/ControlServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>
#include <vector>

#include "control/ControlText.h"

namespace {

std::string Failed(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder must be the user's own and closed to everyone else, so no other user can
// reach the socket or put something in its place.
bool MakePrivateFolder(const std::string& folder, std::string& reason) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = Failed("cannot make the control folder " + folder);
        return false;
    }
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) {
        reason = Failed("control folder " + folder);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        reason = "the control folder " + folder + " is no folder";
        return false;
    }
    if (info.st_uid != geteuid()) {
        reason = "the control folder " + folder + " belongs to uid " + std::to_string(info.st_uid) +
                 ", not to this user (uid " + std::to_string(geteuid()) + ")";
        return false;
    }
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        reason = "the control folder " + folder + " is open to its group or others (mode " + mode +
                 "); it must be 0700";
        return false;
    }
    return true;
}

using Clock = std::chrono::steady_clock;

}  // namespace

// One peer. Its socket never blocks: replies wait in `unsent` until the peer takes them,
// so a peer that stops reading holds up no other.
struct ControlServer::Connection {
    int socket;
    std::string pending;                          // bytes after the last line break
    std::string unsent;                           // replies the peer has not taken yet
    Clock::time_point progressAt = Clock::now();  // when the peer last took bytes
    bool ending = false;                          // read no more; close once the replies are out
};

ControlServer::~ControlServer() {
    Stop();
}

bool ControlServer::Start(const std::string& path, HandlerFn handler, LogFn log,
                          std::string* error) {
    std::string reason;
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        if (m_listen != -1) close(m_listen);
        for (int& fd : m_wake) {
            if (fd != -1) close(fd);
            fd = -1;
        }
        m_listen = -1;
        return false;
    };
    if (m_thread.joinable()) return true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return fail("control socket path empty or longer than " +
                    std::to_string(sizeof address.sun_path - 1) + " bytes: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (!MakePrivateFolder(FolderOf(path), reason)) return fail(reason);

    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) return fail(path + " exists and is no socket");
        // A socket nobody listens on is left from an ended server; a live one is not ours.
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool live = probe != -1 && connect(probe, reinterpret_cast<const sockaddr*>(&address),
                                                 sizeof address) == 0;
        if (probe != -1) close(probe);
        if (live) return fail("another server listens on " + path);
        if (unlink(path.c_str()) != 0) return fail(Failed("cannot replace " + path));
    }

    m_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listen == -1) return fail(Failed("socket"));
    // The socket is never open to others, not even between bind and chmod.
    const mode_t oldMask = umask(0177);
    const int bound = bind(m_listen, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    umask(oldMask);
    errno = bindError;
    if (bound != 0) return fail(Failed("bind " + path));
    if (chmod(path.c_str(), 0600) != 0 || lstat(path.c_str(), &info) != 0 ||
        listen(m_listen, 16) != 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
        reason = Failed("control socket " + path);
        unlink(path.c_str());
        return fail(reason);
    }
    m_path = path;
    m_inode = info.st_ino;
    m_handler = std::move(handler);
    m_log = std::move(log);
    try {
        m_thread = std::thread([this] { Loop(); });
    } catch (const std::system_error& e) {
        unlink(path.c_str());
        return fail(std::string("control thread: ") + e.what());
    }
    return true;
}

void ControlServer::Stop() {
    if (!m_thread.joinable()) return;
    const char stop = 's';
    if (write(m_wake[1], &stop, 1) != 1) std::abort();
    m_thread.join();
    close(m_listen);
    m_listen = -1;
    struct stat info {};
    if (lstat(m_path.c_str(), &info) == 0 && info.st_ino == m_inode) unlink(m_path.c_str());
    for (int& fd : m_wake) {
        close(fd);
        fd = -1;
    }
}

// Answers the complete lines received while the replies waiting stay within bounds; the
// rest waits until the peer takes its replies.
void ControlServer::AnswerLines(Connection& connection) {
    for (size_t end; connection.unsent.size() < kMaxControlUnsent &&
                     (end = connection.pending.find('\n')) != std::string::npos;) {
        if (end > kMaxControlLine) break;
        std::string line = connection.pending.substr(0, end);
        connection.pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string reply;
        try {
            reply = m_handler(line);
        } catch (const std::exception& e) {
            reply = std::string("error: ") + e.what();
        }
        if (reply.size() > kMaxControlReply)
            reply =
                "error: the reply is longer than " + std::to_string(kMaxControlReply) + " bytes";
        if (connection.unsent.empty()) connection.progressAt = Clock::now();
        connection.unsent += ControlReplyLine(reply) + "\n";
    }
    if (connection.pending.find('\n') > kMaxControlLine &&
        connection.pending.size() > kMaxControlLine) {
        if (connection.unsent.empty()) connection.progressAt = Clock::now();
        connection.unsent +=
            "error: a command line is longer than " + std::to_string(kMaxControlLine) + " bytes\n";
        connection.pending.clear();
        connection.ending = true;
    }
}

// False when the connection is to be closed.
bool ControlServer::Receive(Connection& connection) {
    char buffer[4096];
    const ssize_t n = recv(connection.socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
    if (n == 0) {
        connection.ending = true;  // the peer sends no more; what it asked is still answered
    } else {
        connection.pending.append(buffer, static_cast<size_t>(n));
    }
    AnswerLines(connection);
    return true;
}

// False when the connection is to be closed.
bool ControlServer::Send(Connection& connection) {
    const ssize_t n = send(connection.socket, connection.unsent.data(), connection.unsent.size(),
                           MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
    connection.unsent.erase(0, static_cast<size_t>(n));
    connection.progressAt = Clock::now();
    if (!connection.ending) AnswerLines(connection);
    return true;
}

void ControlServer::Accept(std::vector<Connection>& connections) {
    const int socket = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (socket == -1) return;
    // A fresh socket takes a short line at once.
    const auto refuse = [socket](const std::string& line) {
        if (send(socket, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
            // Nothing more to do: the peer learns from the closed connection.
        }
        close(socket);
    };
    ucred peer{};
    socklen_t len = sizeof peer;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != geteuid()) {
        m_log("devserver: control connection of uid " + std::to_string(peer.uid) + " refused");
        refuse("error: the control channel serves only uid " + std::to_string(geteuid()) + "\n");
    } else if (connections.size() >= kMaxControlConnections) {
        refuse("error: too many control connections (" + std::to_string(kMaxControlConnections) +
               ")\n");
    } else {
        connections.push_back({socket, {}, {}});
    }
}

void ControlServer::Loop() {
    std::vector<Connection> connections;
    for (;;) {
        std::vector<pollfd> polled{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        bool waiting = false;  // replies wait for a peer: look at the clock now and then
        for (const Connection& connection : connections) {
            short events = 0;
            if (!connection.ending && connection.unsent.size() < kMaxControlUnsent)
                events |= POLLIN;
            if (!connection.unsent.empty()) events |= POLLOUT;
            waiting = waiting || !connection.unsent.empty();
            polled.push_back({connection.socket, events, 0});
        }
        if (poll(polled.data(), polled.size(), waiting ? 1000 : -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (polled[0].revents != 0) break;
        const auto now = Clock::now();
        // Served before the new peer is added, so the indices of `polled` still match.
        for (size_t i = connections.size(); i-- > 0;) {
            Connection& connection = connections[i];
            const short ready = polled[i + 2].revents;
            bool keep = (ready & POLLERR) == 0;
            if (keep && (ready & POLLOUT) != 0) keep = Send(connection);
            if (keep && (ready & (POLLIN | POLLHUP)) != 0 && !connection.ending)
                keep = Receive(connection);
            if (keep && (ready & POLLHUP) != 0 && (ready & POLLIN) == 0) keep = false;
            if (connection.ending && connection.unsent.empty()) keep = false;
            // A peer that takes none of its replies for this long has stopped reading.
            if (!connection.unsent.empty() && now - connection.progressAt > kControlStall)
                keep = false;
            if (keep) continue;
            close(connection.socket);
            connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if ((polled[1].revents & POLLIN) != 0) Accept(connections);
    }
    for (const Connection& connection : connections) close(connection.socket);
}
