#pragma once
// The commands of the development server's control channel, the same words a flow writes
// after "server": call requests arrive or are completed, account fields change, planned
// faults are set or cleared, and the received requests can be read back.
#include <string>

#include "devserver/DevServer.h"

// Runs one command line on the server and returns its reply line, without the line break:
// "ok", "ok VALUE" or "error: REASON". A refused command changes nothing.
std::string RunControlCommand(DevServer& server, const std::string& line);
