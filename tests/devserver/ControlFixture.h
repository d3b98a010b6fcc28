/*
 * Lets a test work the control channel either through the normal client call or byte by byte.
 * Start brings up the server and then the channel, whose command callback runs each line against
 * that same server while the log callback stores its lines under a mutex. ConnectUnix and
 * ReadLines work on a bare descriptor, which the caller has to close.
 */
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

class ControlledServer {
public:
    explicit ControlledServer(DevServerLimits limits = {})
        : m_server(DevServer::DefaultKey(), limits),
          m_socketPath((m_folder.Path() / "control" / "devserver.sock").string()) {}

    bool Start(std::string& error) {
        // The && keeps the control channel from starting when the server did not; either failure
        // leaves its reason in error.
        return m_server.Start(0, &error) &&
               m_control.Start(
                   m_socketPath,
                   [this](const std::string& line) { return RunControlCommand(m_server, line); },
                   [this](const std::string& line) {
                       std::lock_guard lock(m_mutex);
                       m_log.push_back(line);
                   },
                   &error);
    }
    ControlReply Send(const std::string& command) {
        return SendControlCommand(m_socketPath, command);
    }
    std::vector<std::string> ControlLog() {
        std::lock_guard lock(m_mutex);
        return m_log;
    }

    DevServer& Server() { return m_server; }
    ControlServer& Control() { return m_control; }
    const std::string& SocketPath() const { return m_socketPath; }
    const std::filesystem::path& Folder() const { return m_folder.Path(); }

private:
    // Has to stay above m_socketPath: members are built in declaration order, and that path is
    // derived from this folder.
    TempFolder m_folder;
    DevServer m_server;
    std::string m_socketPath;
    ControlServer m_control;
    std::mutex m_mutex;
    std::vector<std::string> m_log;
};

// A connected Unix-domain stream socket, -1 when the connection failed.
inline int ConnectUnix(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the array holds keeps the last zero of the cleared struct as
    // terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // Bounds each recv to five seconds, so a silent peer ends ReadLines instead of hanging the
    // test.
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
}

// Reads until lines line breaks have come, the peer closed or the time-out passed.
inline std::string ReadLines(int fd, size_t lines, bool* closed = nullptr) {
    std::string read;
    char buffer[4096];
    for (;;) {
        // Recounted over the whole text, since a recv may bring half a line or several: "a\nb"
        // then "\n" satisfies lines = 2 on the third pass. The result can therefore hold more than
        // was asked for.
        size_t breaks = 0;
        for (char c : read) breaks += c == '\n' ? 1 : 0;
        if (breaks >= lines) break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // Set only on an orderly close; a time-out or error gives -1 and leaves the flag as the
        // caller initialised it.
        if (n == 0 && closed != nullptr) *closed = true;
        if (n <= 0) break;
        read.append(buffer, static_cast<size_t>(n));
    }
    return read;
}
