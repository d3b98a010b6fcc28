/*
 * Carries out one blocking exchange over a Unix-domain stream socket: it checks the command and
 * path, connects, sends the line, then polls and reads until a full reply line or the deadline.
 * Each call opens its own connection and keeps nothing for the next. Errors on the way become a
 * ControlReply with ok false and a text, so a caller tells a refusal by the server from a failed
 * exchange only by that text.
 */
#include "control/ControlClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "control/SocketSend.h"

namespace {

ControlReply Failure(std::string text) {
    return {false, std::move(text)};
}

// Owns one descriptor and closes it on every return path. Copying is deleted because two owners
// would close the same number twice; a negative value from a failed socket call is left alone.
class CFd {
public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd() {
        if (m_fd >= 0) close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

ControlReply SendControlCommand(const std::string& socketPath, const std::string& command,
                                int timeoutMs) {
    // The server reads by lines, so a break inside the command would split it in two.
    if (command.find_first_of("\r\n") != std::string::npos)
        return Failure("a control command is one line");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating zero, which the copy below includes; hence >=
    // and not >.
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path)
        return Failure("control socket path empty or too long: " + socketPath);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    CFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0) return Failure(std::string("socket: ") + std::strerror(errno));
    if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Failure("cannot reach " + socketPath + ": " + std::strerror(errno));

    const std::string line = command + "\n";
    if (!SendAll(fd.Get(), line)) return Failure(std::string("send: ") + std::strerror(errno));

    // The clock starts after the send, so timeoutMs limits the wait for the reply, not the connect
    // or the send.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string reply;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The remaining time is worked out anew on each pass, so signals and partial reads don't
        // extend the deadline. A poll that times out just loops back to here, where the failure is
        // reported.
        if (left.count() <= 0) return Failure("no reply from " + socketPath + " in time");
        pollfd waiting{fd.Get(), POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Failure(std::string("poll: ") + std::strerror(errno));
        if (ready == 0) continue;
        char buffer[4096];
        const ssize_t n = recv(fd.Get(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Failure(std::string("recv: ") + std::strerror(errno));
        if (n == 0) return Failure("the control channel closed without a reply");
        reply.append(buffer, static_cast<size_t>(n));
        // A stream may deliver the line in pieces, so bytes collect until a line break appears;
        // whatever follows it is dropped.
        const size_t end = reply.find('\n');
        if (end == std::string::npos) continue;
        reply.resize(end);
        if (reply == "ok") return {true, {}};
        // The space is part of the prefix: "ok 12" gives the text "12", while "okay" is refused as
        // no control reply.
        if (reply.rfind("ok ", 0) == 0) return {true, reply.substr(3)};
        if (reply.rfind("error: ", 0) == 0) return {false, reply.substr(7)};
        return Failure("not a control reply: " + reply);
    }
}
