#pragma once
// The client side of the development server's control channel: one command line sent over
// its Unix-domain socket, one reply line back ("ok", "ok VALUE..." or "error: REASON").
// Shared by `tolvex-devserver control` and the desktop host's flows.
#include <string>

struct CControlReply {
    bool bOk = false;     // the reply began with "ok"
    std::string strText;  // after "ok " or "error: "; for a failed exchange, what failed
};

// Connects to the socket at strSocketPath, sends strCommand and a line break, and reads
// one reply line within nTimeoutMs. A command holding a line break is refused unsent; a
// missing socket, a refused connection or a time-out is an error reply naming the cause.
CControlReply SendControlCommand(const std::string& strSocketPath, const std::string& strCommand,
                                 int nTimeoutMs = 5000);
