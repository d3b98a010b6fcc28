#include "devserver/ControlServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>
#include <vector>

#include "devserver/SocketSend.h"

namespace {

constexpr size_t kMaxConnections = 16;  // more are answered with an error and closed
constexpr int kSendTimeoutSec = 5;      // a peer that stops reading must not stall the others

std::string Failed(const std::string& strWhat) {
    return strWhat + ": " + std::strerror(errno);
}

std::string FolderOf(const std::string& strPath) {
    const size_t nSlash = strPath.rfind('/');
    if (nSlash == std::string::npos) return ".";
    return nSlash == 0 ? "/" : strPath.substr(0, nSlash);
}

// The folder must be the user's own and closed to everyone else, so no other user can
// reach the socket or put something in its place.
bool MakePrivateFolder(const std::string& strFolder, std::string& strError) {
    if (mkdir(strFolder.c_str(), 0700) != 0 && errno != EEXIST) {
        strError = Failed("cannot make the control folder " + strFolder);
        return false;
    }
    struct stat info {};
    if (lstat(strFolder.c_str(), &info) != 0) {
        strError = Failed("control folder " + strFolder);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        strError = "the control folder " + strFolder + " is no folder";
        return false;
    }
    if (info.st_uid != geteuid()) {
        strError = "the control folder " + strFolder + " belongs to uid " +
                   std::to_string(info.st_uid) + ", not to this user (uid " +
                   std::to_string(geteuid()) + ")";
        return false;
    }
    if ((info.st_mode & 077) != 0) {
        char szMode[8];
        std::snprintf(szMode, sizeof szMode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        strError = "the control folder " + strFolder + " is open to its group or others (mode " +
                   szMode + "); it must be 0700";
        return false;
    }
    return true;
}

struct CConnection {
    int nSocket;
    std::string strPending;  // bytes after the last line break
};

}  // namespace

CControlServer::~CControlServer() {
    Stop();
}

bool CControlServer::Start(const std::string& strPath, HandlerFn handler, LogFn log,
                           std::string* pError) {
    std::string strError;
    auto fail = [&](const std::string& strWhy) {
        if (pError != nullptr) *pError = strWhy;
        if (m_nListen != -1) close(m_nListen);
        for (int& fd : m_wake) {
            if (fd != -1) close(fd);
            fd = -1;
        }
        m_nListen = -1;
        return false;
    };
    if (m_thread.joinable()) return true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (strPath.empty() || strPath.size() >= sizeof address.sun_path)
        return fail("control socket path empty or longer than " +
                    std::to_string(sizeof address.sun_path - 1) + " bytes: " + strPath);
    std::memcpy(address.sun_path, strPath.c_str(), strPath.size() + 1);
    if (!MakePrivateFolder(FolderOf(strPath), strError)) return fail(strError);

    struct stat info {};
    if (lstat(strPath.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) return fail(strPath + " exists and is no socket");
        // A socket nobody listens on is left from an ended server; a live one is not ours.
        const int nProbe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool bLive =
            nProbe != -1 &&
            connect(nProbe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (nProbe != -1) close(nProbe);
        if (bLive) return fail("another server listens on " + strPath);
        if (unlink(strPath.c_str()) != 0) return fail(Failed("cannot replace " + strPath));
    }

    m_nListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_nListen == -1) return fail(Failed("socket"));
    // The socket is never open to others, not even between bind and chmod.
    const mode_t nOldMask = umask(0177);
    const int nBound = bind(m_nListen, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int nBindError = errno;
    umask(nOldMask);
    errno = nBindError;
    if (nBound != 0) return fail(Failed("bind " + strPath));
    if (chmod(strPath.c_str(), 0600) != 0 || lstat(strPath.c_str(), &info) != 0 ||
        listen(m_nListen, 16) != 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
        strError = Failed("control socket " + strPath);
        unlink(strPath.c_str());
        return fail(strError);
    }
    m_strPath = strPath;
    m_nInode = info.st_ino;
    m_handler = std::move(handler);
    m_log = std::move(log);
    try {
        m_thread = std::thread([this] { Loop(); });
    } catch (const std::system_error& e) {
        unlink(strPath.c_str());
        return fail(std::string("control thread: ") + e.what());
    }
    return true;
}

void CControlServer::Stop() {
    if (!m_thread.joinable()) return;
    const char cStop = 's';
    if (write(m_wake[1], &cStop, 1) != 1) std::abort();
    m_thread.join();
    close(m_nListen);
    m_nListen = -1;
    struct stat info {};
    if (lstat(m_strPath.c_str(), &info) == 0 && info.st_ino == m_nInode) unlink(m_strPath.c_str());
    for (int& fd : m_wake) {
        close(fd);
        fd = -1;
    }
}

void CControlServer::Loop() {
    std::vector<CConnection> vtConnections;
    // False when the connection is to be closed.
    auto serve = [&](CConnection& connection) {
        char buffer[4096];
        const ssize_t n = recv(connection.nSocket, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) return true;
        if (n <= 0) return false;
        connection.strPending.append(buffer, static_cast<size_t>(n));
        for (size_t nEnd; (nEnd = connection.strPending.find('\n')) != std::string::npos;) {
            if (nEnd > kMaxControlLine) break;
            std::string strLine = connection.strPending.substr(0, nEnd);
            connection.strPending.erase(0, nEnd + 1);
            if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
            std::string strReply;
            try {
                strReply = m_handler(strLine);
            } catch (const std::exception& e) {
                strReply = std::string("error: ") + e.what();
            }
            if (!SendAll(connection.nSocket, strReply + "\n")) return false;
        }
        if (connection.strPending.size() > kMaxControlLine) {
            SendAll(connection.nSocket, "error: a command line is longer than " +
                                            std::to_string(kMaxControlLine) + " bytes\n");
            return false;
        }
        return true;
    };

    for (;;) {
        std::vector<pollfd> vtPoll{{m_wake[0], POLLIN, 0}, {m_nListen, POLLIN, 0}};
        for (const CConnection& connection : vtConnections)
            vtPoll.push_back({connection.nSocket, POLLIN, 0});
        if (poll(vtPoll.data(), vtPoll.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (vtPoll[0].revents != 0) break;
        // Served before the new peer is added, so the indices of vtPoll still match.
        for (size_t i = vtConnections.size(); i-- > 0;) {
            if (vtPoll[i + 2].revents == 0 || serve(vtConnections[i])) continue;
            close(vtConnections[i].nSocket);
            vtConnections.erase(vtConnections.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if ((vtPoll[1].revents & POLLIN) == 0) continue;
        const int nSocket = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (nSocket == -1) continue;
        timeval timeout{kSendTimeoutSec, 0};
        setsockopt(nSocket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        ucred peer{};
        socklen_t nLen = sizeof peer;
        if (getsockopt(nSocket, SOL_SOCKET, SO_PEERCRED, &peer, &nLen) != 0 ||
            peer.uid != geteuid()) {
            m_log("devserver: control connection of uid " + std::to_string(peer.uid) + " refused");
            SendAll(nSocket, "error: the control channel serves only uid " +
                                 std::to_string(geteuid()) + "\n");
            close(nSocket);
        } else if (vtConnections.size() >= kMaxConnections) {
            SendAll(nSocket, "error: too many control connections\n");
            close(nSocket);
        } else {
            vtConnections.push_back({nSocket, {}});
        }
    }
    for (const CConnection& connection : vtConnections) close(connection.nSocket);
}
