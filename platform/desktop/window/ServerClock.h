#pragma once
// ServerClock: keeps the development server's model clock with the application's, so what
// the server stamps (a request that arrived three minutes ago, the arrivals of
// new_requests_per_minute) is as old on the application's clock as the server says. The two
// share nothing but the control channel: whenever the application's date has moved a second
// or more away from what the server was last told, "clock SECONDS" tells it the date.
// UI thread only.
#include <string>

#include "platform/desktop/script/RequestLog.h"

namespace desktop {

class ServerClock {
public:
    // `socket`: the server's control channel; empty when there is no server to keep in step.
    explicit ServerClock(std::string socket);

    // After the application's clock moved.
    void Share();

private:
    RequestLog m_channel;
    bool m_on;
    double m_toldAhead = 0;  // how far the application's date was ahead of the wall's, told
};

}  // namespace desktop
