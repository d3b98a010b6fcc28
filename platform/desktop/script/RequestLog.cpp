/*
 * Mirrors the server's list of requests for each operation code and lets a script match them in
 * order. Refresh asks for the count and fetches just the texts not yet held, each through
 * RunCommand. TakeNext and DescribeNew work on the held texts alone and never ask the server, so a
 * Refresh has to come first for them to see anything new.
 */
#include "platform/desktop/script/RequestLog.h"

#include <charconv>

#include "control/ControlClient.h"
#include "control/ControlText.h"
#include "platform/desktop/script/NodeProbe.h"

namespace desktop {

namespace {

// One short exchange on the UI thread: a stuck server fails the line, not the flow's
// whole time.
constexpr int kExchangeMs = 2000;
// A count the server could not have received: a garbled reply, not a plan.
constexpr size_t kMaxRequests = 1000000;

}  // namespace

std::string UnescapeRequestText(const std::string& text) {
    std::string out, error;
    // Not an escape the server writes: the text is kept as it came.
    return UnescapeControlWord(text, out, error) ? out : text;
}

bool RequestLog::RunCommand(const std::string& line, std::string& answer,
                            std::string& error) const {
    const ControlReply reply = SendControlCommand(m_socket, line, kExchangeMs);
    if (!reply.ok) {
        // On failure `answer` is left alone, and on success `error` is, so the result decides
        // which of the two to read.
        error = reply.text;
        return false;
    }
    answer = reply.text;
    return true;
}

bool RequestLog::Refresh(const std::string& code, std::string& error) {
    std::string answer;
    if (!RunCommand("requests " + code, answer, error)) {
        error = "requests " + code + ": " + error;
        return false;
    }
    size_t count = 0;
    const char* end = answer.data() + answer.size();
    const auto [at, problem] = std::from_chars(answer.data(), end, count);
    // The number must fill the whole answer: "12 " or "12x" is refused. The upper bound keeps a
    // garbled count from driving the loop below.
    if (answer.empty() || problem != std::errc() || at != end || count > kMaxRequests) {
        error = "requests " + code + ": not a count: " + QuotedText(answer);
        return false;
    }
    std::vector<std::string>& texts = m_texts[code];
    // The number of held texts is also the next index to ask for: with 3 held and a count of 5, it
    // asks for 3 and 4. A failure midway keeps what has arrived, and the next call goes on from
    // there.
    while (texts.size() < count) {
        const std::string line = "request " + code + " " + std::to_string(texts.size());
        if (!RunCommand(line, answer, error)) {
            error = line + ": " + error;
            return false;
        }
        texts.push_back(UnescapeRequestText(answer));
    }
    return true;
}

bool RequestLog::TakeNext(const std::string& code, const std::string& text, std::string& match) {
    const std::vector<std::string>& texts = m_texts[code];
    size_t& cursor = m_cursor[code];
    for (size_t i = cursor; i < texts.size(); ++i) {
        if (texts[i].find(text) == std::string::npos) continue;
        match = texts[i];
        // Requests passed over before the match are given up too: a match at index 1 sets the
        // cursor to 2, and index 0 is not looked at again. Without a match the cursor stays, so a
        // later call searches the same texts and the newer ones.
        cursor = i + 1;
        return true;
    }
    return false;
}

std::string RequestLog::DescribeNew(const std::string& code) const {
    // Uses find, since a const method cannot let the map add an entry; an unknown code counts as
    // no texts and a cursor of 0.
    const auto texts = m_texts.find(code);
    const auto cursor = m_cursor.find(code);
    const size_t from = cursor == m_cursor.end() ? 0 : cursor->second;
    const size_t count = texts == m_texts.end() ? 0 : texts->second.size();
    if (count <= from) return "no new request " + code;
    // With 5 texts and the cursor at 3 this says "2 new requests". The return above ensures that
    // there is a last text to quote.
    return std::to_string(count - from) + " new request" + (count - from > 1 ? "s " : " ") + code +
           ", the last " + QuotedText(texts->second.back());
}

}  // namespace desktop
