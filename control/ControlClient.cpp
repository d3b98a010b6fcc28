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

CControlReply Failure(std::string strText) {
    return {false, std::move(strText)};
}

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

CControlReply SendControlCommand(const std::string& strSocketPath, const std::string& strCommand,
                                 int nTimeoutMs) {
    if (strCommand.find_first_of("\r\n") != std::string::npos)
        return Failure("a control command is one line");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (strSocketPath.empty() || strSocketPath.size() >= sizeof address.sun_path)
        return Failure("control socket path empty or too long: " + strSocketPath);
    std::memcpy(address.sun_path, strSocketPath.c_str(), strSocketPath.size() + 1);

    CFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0) return Failure(std::string("socket: ") + std::strerror(errno));
    if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Failure("cannot reach " + strSocketPath + ": " + std::strerror(errno));

    const std::string strLine = strCommand + "\n";
    if (!SendAll(fd.Get(), strLine)) return Failure(std::string("send: ") + std::strerror(errno));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    std::string strReply;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Failure("no reply from " + strSocketPath + " in time");
        pollfd waiting{fd.Get(), POLLIN, 0};
        const int nReady = poll(&waiting, 1, static_cast<int>(left.count()));
        if (nReady < 0 && errno == EINTR) continue;
        if (nReady < 0) return Failure(std::string("poll: ") + std::strerror(errno));
        if (nReady == 0) continue;
        char buffer[4096];
        const ssize_t n = recv(fd.Get(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Failure(std::string("recv: ") + std::strerror(errno));
        if (n == 0) return Failure("the control channel closed without a reply");
        strReply.append(buffer, static_cast<size_t>(n));
        const size_t nEnd = strReply.find('\n');
        if (nEnd == std::string::npos) continue;
        strReply.resize(nEnd);
        if (strReply == "ok") return {true, {}};
        if (strReply.rfind("ok ", 0) == 0) return {true, strReply.substr(3)};
        if (strReply.rfind("error: ", 0) == 0) return {false, strReply.substr(7)};
        return Failure("not a control reply: " + strReply);
    }
}
