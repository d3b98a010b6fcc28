/*
 * Loops over send until the whole text has left, since one call may take only part of it.
 */
#include "control/SocketSend.h"

#include <sys/socket.h>

#include <cerrno>

bool SendAll(int socket, const std::string& data) {
    for (size_t sent = 0; sent < data.size();) {
        const ssize_t n = send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}
