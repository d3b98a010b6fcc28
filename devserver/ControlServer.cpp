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

using Clock = std::chrono::steady_clock;

}  // namespace

// One peer. Its socket never blocks: replies wait in strUnsent until the peer takes them,
// so a peer that stops reading holds up no other.
struct CControlServer::CConnection {
    int nSocket;
    std::string strPending;                      // bytes after the last line break
    std::string strUnsent;                       // replies the peer has not taken yet
    Clock::time_point tProgress = Clock::now();  // when the peer last took bytes
    bool bEnding = false;                        // read no more; close once the replies are out
};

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

// Answers the complete lines received while the replies waiting stay within bounds; the
// rest waits until the peer takes its replies.
void CControlServer::AnswerLines(CConnection& connection) {
    for (size_t nEnd; connection.strUnsent.size() < kMaxControlUnsent &&
                      (nEnd = connection.strPending.find('\n')) != std::string::npos;) {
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
        if (strReply.size() > kMaxControlReply)
            strReply =
                "error: the reply is longer than " + std::to_string(kMaxControlReply) + " bytes";
        if (connection.strUnsent.empty()) connection.tProgress = Clock::now();
        connection.strUnsent += ControlReplyLine(strReply) + "\n";
    }
    if (connection.strPending.find('\n') > kMaxControlLine &&
        connection.strPending.size() > kMaxControlLine) {
        if (connection.strUnsent.empty()) connection.tProgress = Clock::now();
        connection.strUnsent +=
            "error: a command line is longer than " + std::to_string(kMaxControlLine) + " bytes\n";
        connection.strPending.clear();
        connection.bEnding = true;
    }
}

// False when the connection is to be closed.
bool CControlServer::Receive(CConnection& connection) {
    char buffer[4096];
    const ssize_t n = recv(connection.nSocket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
    if (n == 0) {
        connection.bEnding = true;  // the peer sends no more; what it asked is still answered
    } else {
        connection.strPending.append(buffer, static_cast<size_t>(n));
    }
    AnswerLines(connection);
    return true;
}

// False when the connection is to be closed.
bool CControlServer::Send(CConnection& connection) {
    const ssize_t n = send(connection.nSocket, connection.strUnsent.data(),
                           connection.strUnsent.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
    connection.strUnsent.erase(0, static_cast<size_t>(n));
    connection.tProgress = Clock::now();
    if (!connection.bEnding) AnswerLines(connection);
    return true;
}

void CControlServer::Accept(std::vector<CConnection>& vtConnections) {
    const int nSocket = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (nSocket == -1) return;
    // A fresh socket takes a short line at once.
    const auto refuse = [nSocket](const std::string& strLine) {
        if (send(nSocket, strLine.data(), strLine.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
            // Nothing more to do: the peer learns from the closed connection.
        }
        close(nSocket);
    };
    ucred peer{};
    socklen_t nLen = sizeof peer;
    if (getsockopt(nSocket, SOL_SOCKET, SO_PEERCRED, &peer, &nLen) != 0 || peer.uid != geteuid()) {
        m_log("devserver: control connection of uid " + std::to_string(peer.uid) + " refused");
        refuse("error: the control channel serves only uid " + std::to_string(geteuid()) + "\n");
    } else if (vtConnections.size() >= kMaxControlConnections) {
        refuse("error: too many control connections (" + std::to_string(kMaxControlConnections) +
               ")\n");
    } else {
        vtConnections.push_back({nSocket, {}, {}});
    }
}

void CControlServer::Loop() {
    std::vector<CConnection> vtConnections;
    for (;;) {
        std::vector<pollfd> vtPoll{{m_wake[0], POLLIN, 0}, {m_nListen, POLLIN, 0}};
        bool bWaiting = false;  // replies wait for a peer: look at the clock now and then
        for (const CConnection& connection : vtConnections) {
            short nEvents = 0;
            if (!connection.bEnding && connection.strUnsent.size() < kMaxControlUnsent)
                nEvents |= POLLIN;
            if (!connection.strUnsent.empty()) nEvents |= POLLOUT;
            bWaiting = bWaiting || !connection.strUnsent.empty();
            vtPoll.push_back({connection.nSocket, nEvents, 0});
        }
        if (poll(vtPoll.data(), vtPoll.size(), bWaiting ? 1000 : -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (vtPoll[0].revents != 0) break;
        const auto now = Clock::now();
        // Served before the new peer is added, so the indices of vtPoll still match.
        for (size_t i = vtConnections.size(); i-- > 0;) {
            CConnection& connection = vtConnections[i];
            const short nReady = vtPoll[i + 2].revents;
            bool bKeep = (nReady & POLLERR) == 0;
            if (bKeep && (nReady & POLLOUT) != 0) bKeep = Send(connection);
            if (bKeep && (nReady & (POLLIN | POLLHUP)) != 0 && !connection.bEnding)
                bKeep = Receive(connection);
            if (bKeep && (nReady & POLLHUP) != 0 && (nReady & POLLIN) == 0) bKeep = false;
            if (connection.bEnding && connection.strUnsent.empty()) bKeep = false;
            // A peer that takes none of its replies for this long has stopped reading.
            if (!connection.strUnsent.empty() && now - connection.tProgress > kControlStall)
                bKeep = false;
            if (bKeep) continue;
            close(connection.nSocket);
            vtConnections.erase(vtConnections.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if ((vtPoll[1].revents & POLLIN) != 0) Accept(vtConnections);
    }
    for (const CConnection& connection : vtConnections) close(connection.nSocket);
}
