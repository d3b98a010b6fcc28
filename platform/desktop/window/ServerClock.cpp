/*
 * Compares the application's date with the system clock and sends it over the control channel when
 * the gap has changed.
 */
#include "platform/desktop/window/ServerClock.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "util/AppClock.h"

namespace desktop {

ServerClock::ServerClock(std::string socket) : m_channel(socket), m_on(!socket.empty()) {}

void ServerClock::Share() {
    if (!m_on) return;
    using namespace std::chrono;
    const system_clock::time_point date = CAppClock::Get().Now();
    const double ahead = duration<double>(date - system_clock::now()).count();
    // The offset is compared, not the date, so ordinary passing time sends nothing: after a 180
    // second advance it goes from 0 to 180, is told once, then stays quiet.
    if (std::abs(ahead - m_toldAhead) < 1) return;
    const long long seconds = duration_cast<std::chrono::seconds>(date.time_since_epoch()).count();
    std::string answer, error;
    if (!m_channel.RunCommand("clock " + std::to_string(seconds), answer, error)) {
        // The flow goes on; only the server's dates drift from the application's.
        std::fprintf(stderr, "tolvex: the development server's clock: %s\n", error.c_str());
        m_on = false;
        return;
    }
    m_toldAhead = ahead;
}

}  // namespace desktop
