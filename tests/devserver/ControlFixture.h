#pragma once
// A development server in the test process with its control channel on a real socket in a
// fresh private folder, and a raw client for the channel's bytes.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "control/ControlClient.h"
#include "devserver/ControlCommands.h"
#include "devserver/ControlServer.h"
#include "devserver/DevServer.h"
#include "tests/engine/TempFolder.h"

class CControlledServer {
public:
    explicit CControlledServer(DevServerLimits limits = {})
        : m_server(DevServer::DefaultKey(), limits),
          m_strSocket((m_folder.Path() / "control" / "devserver.sock").string()) {}

    bool Start(std::string& strError) {
        return m_server.Start(0, &strError) && m_control.Start(
                                                   m_strSocket,
                                                   [this](const std::string& strLine) {
                                                       return RunControlCommand(m_server, strLine);
                                                   },
                                                   [this](const std::string& strLine) {
                                                       std::lock_guard lock(m_mutex);
                                                       m_vtLog.push_back(strLine);
                                                   },
                                                   &strError);
    }
    ControlReply Send(const std::string& strCommand) {
        return SendControlCommand(m_strSocket, strCommand);
    }
    std::vector<std::string> ControlLog() {
        std::lock_guard lock(m_mutex);
        return m_vtLog;
    }

    DevServer& Server() { return m_server; }
    ControlServer& Control() { return m_control; }
    const std::string& SocketPath() const { return m_strSocket; }
    const std::filesystem::path& Folder() const { return m_folder.Path(); }

private:
    TempFolder m_folder;
    DevServer m_server;
    std::string m_strSocket;
    ControlServer m_control;
    std::mutex m_mutex;
    std::vector<std::string> m_vtLog;
};

// A connected Unix-domain stream socket, -1 when the connection failed.
inline int ConnectUnix(const std::string& strPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, strPath.c_str(), sizeof address.sun_path - 1);
    const int nSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (nSocket < 0) return -1;
    if (connect(nSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(nSocket);
        return -1;
    }
    timeval timeout{5, 0};
    setsockopt(nSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return nSocket;
}

// Reads until nLines line breaks have come, the peer closed or the time-out passed.
inline std::string ReadLines(int nSocket, size_t nLines, bool* pClosed = nullptr) {
    std::string strRead;
    char buffer[4096];
    for (;;) {
        size_t nBreaks = 0;
        for (char c : strRead) nBreaks += c == '\n' ? 1 : 0;
        if (nBreaks >= nLines) break;
        const ssize_t n = recv(nSocket, buffer, sizeof buffer, 0);
        if (n == 0 && pClosed != nullptr) *pClosed = true;
        if (n <= 0) break;
        strRead.append(buffer, static_cast<size_t>(n));
    }
    return strRead;
}
