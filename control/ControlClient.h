#pragma once
// The client side of the development server's control channel: one command line sent over
// its Unix-domain socket, one reply line back ("ok", "ok VALUE..." or "error: REASON").
// Shared by `tolvex-devserver control` and the desktop host's flows.
#include <string>

struct ControlReply {
    bool ok = false;   // the reply began with "ok"
    std::string text;  // after "ok " or "error: "; for a failed exchange, what failed
};

// Connects to the socket at socketPath, sends command and a line break, and reads
// one reply line within timeoutMs. A command holding a line break is refused unsent; a
// missing socket, a refused connection or a time-out is an error reply naming the cause.
ControlReply SendControlCommand(const std::string& socketPath, const std::string& command,
                                int timeoutMs = 5000);
