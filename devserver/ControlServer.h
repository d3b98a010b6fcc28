#pragma once
// The server side of the control channel: a Unix-domain socket in a private folder (0700,
// the socket 0600) that only peers of the same user may use. Each connection sends command
// lines, one after another, and gets one reply line for each; a line longer than
// kMaxControlLine is refused and its connection closed. One thread serves every
// connection and runs the handler, but no socket of it ever blocks: each connection keeps
// the replies its peer has not taken yet, stops being read while kMaxControlUnsent of
// them wait, and is closed when its peer takes none of them for kControlStall. So a peer
// that stops reading costs only its own connection.
//
//   ControlServer control;
//   control.Start("run/ctl.sock", [&](const std::string& s) { return RunControlCommand(server, s);
//   },
//                 log, &error);
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

inline constexpr size_t kMaxControlLine = 64 * 1024;
inline constexpr size_t kMaxControlReply = 256 * 1024;  // a longer reply becomes an error
inline constexpr size_t kMaxControlUnsent = 1024 * 1024;
inline constexpr size_t kMaxControlConnections = 64;  // more are answered with an error
inline constexpr std::chrono::seconds kControlStall{10};

class ControlServer {
public:
    using HandlerFn = std::function<std::string(const std::string& line)>;  // the reply line
    using LogFn = std::function<void(const std::string& line)>;

    ControlServer() = default;
    ~ControlServer();  // stops the server
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Makes the folder of `path` if it is missing (0700), refuses a folder that another user
    // owns or that the group or others may enter, and a path that exists and is no socket; a
    // socket left behind by an ended server is replaced. False with `error` saying why.
    bool Start(const std::string& path, HandlerFn handler, LogFn log, std::string* error = nullptr);
    // Closes every connection, waits for the thread and removes the socket.
    void Stop();

private:
    struct Connection;

    void Loop();
    void Accept(std::vector<Connection>& connections);
    bool Receive(Connection& connection);
    bool Send(Connection& connection);
    void AnswerLines(Connection& connection);

    std::string m_path;
    ino_t m_inode = 0;  // the socket made by Start, so Stop removes no other file
    HandlerFn m_handler;
    LogFn m_log;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};  // a pipe, readable once the server stops
    std::thread m_thread;
};
