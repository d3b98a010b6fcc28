#include "platform/desktop/window/RequestTally.h"

#include <charconv>

namespace desktop {

namespace {

// Every operation the application sends: the version check, the account service's requests
// and the statistics log.
constexpr const char* kOperationCodes[] = {"0001", "0201", "0202", "0204", "0205", "0206",
                                           "0207", "0208", "0209", "0210", "0299", "8001"};

}  // namespace

std::vector<std::string> RequestTally::Arrived() {
    std::vector<std::string> arrived;
    for (const char* code : kOperationCodes) {
        std::string answer, error;
        if (!m_channel.RunCommand(std::string("requests ") + code, answer, error)) continue;
        long count = 0;
        const char* end = answer.data() + answer.size();
        if (std::from_chars(answer.data(), end, count).ptr != end) continue;
        long& known = m_counts[code];
        if (m_counted && count > known) arrived.emplace_back(code);
        known = count;
    }
    m_counted = true;
    return arrived;
}

}  // namespace desktop
