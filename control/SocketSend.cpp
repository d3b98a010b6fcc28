#include "control/SocketSend.h"

#include <sys/socket.h>

#include <cerrno>

bool SendAll(int nSocket, const std::string& strData) {
    for (size_t nSent = 0; nSent < strData.size();) {
        const ssize_t n =
            send(nSocket, strData.data() + nSent, strData.size() - nSent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        nSent += static_cast<size_t>(n);
    }
    return true;
}
