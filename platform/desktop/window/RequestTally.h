#pragma once
// RequestTally: which of the application's operations reached the development server since
// the last look, by the server's own count per operation code ("requests OP" on its control
// channel), so that a recorded flow can name the requests an action sent. UI thread only;
// each look is one short exchange per code.
#include <map>
#include <string>
#include <vector>

#include "platform/desktop/script/RequestLog.h"

namespace desktop {

class RequestTally {
public:
    // `socket`: the server's control channel.
    explicit RequestTally(std::string socket) : m_channel(std::move(socket)) {}

    // The codes whose count grew since the last look, in code order. The first look only
    // takes the counts: what came before it belongs to no action. A server that does not
    // answer gives nothing.
    std::vector<std::string> Arrived();

private:
    RequestLog m_channel;
    bool m_counted = false;
    std::map<std::string, long> m_counts;  // by code
};

}  // namespace desktop
