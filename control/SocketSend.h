#pragma once
// Writes a whole text to a connected socket, as the server's replies and the control
// channel's lines both need.
#include <string>

// True once every byte is sent. A peer that has gone away fails the send instead of
// raising SIGPIPE; a signal before any byte leaves is retried; errno tells other failures.
bool SendAll(int socket, const std::string& data);
