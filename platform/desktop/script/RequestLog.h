#pragma once
// RequestLog: what went over the wire, as the development server's control channel tells
// it: "requests OP" answers "ok COUNT" (requests of that code ever received), "request OP
// N" answers "ok TEXT" (the N-th from 0, decrypted, control characters escaped). A
// cursor per operation code marks how far expect-request has matched; the texts already
// fetched are kept, since a received request never changes. UI thread only; every
// exchange blocks for at most its time-out.
#include <map>
#include <string>
#include <vector>

namespace desktop {

// The server's escapes undone: "\n", "\r", "\t", "\xHH", "\\".
std::string UnescapeRequestText(const std::string& text);

class RequestLog {
public:
    explicit RequestLog(std::string socket) : m_socket(std::move(socket)) {}

    // Runs one command line on the server (a flow's `server` line, the clock's "clock
    // SECONDS"): its reply after "ok" in `answer`, or false with the server's error (or the
    // exchange's) in `error`.
    bool RunCommand(const std::string& line, std::string& answer, std::string& error) const;
    // Fetches the requests of `code` received since the last look; false with the
    // server's (or the exchange's) error.
    bool Refresh(const std::string& code, std::string& error);
    // The first request of `code` after the cursor whose text holds `text`: moves the
    // cursor past it and gives it in `match`. False when none has come yet.
    bool TakeNext(const std::string& code, const std::string& text, std::string& match);
    // What came after the cursor, for a failure: "no new request 0207", or how many and
    // the last of them.
    std::string DescribeNew(const std::string& code) const;

private:
    std::string m_socket;
    std::map<std::string, std::vector<std::string>> m_texts;  // by code, unescaped
    std::map<std::string, size_t> m_cursor;                   // by code
};

}  // namespace desktop
