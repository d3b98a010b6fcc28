#include "platform/json/JsonRead.h"

#include <algorithm>
#include <string_view>

#include "util/RegularFile.h"

namespace jsonread {

namespace {

using nlohmann::json;

// Far more than a layout or a data file of the development server.
constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;

// Builds the document as the library's own parser does, but keeps the first fault with
// the byte offset where it was found instead of throwing it.
class LocatingParser : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    explicit LocatingParser(json& doc) : json_sax_dom_parser(doc, false) {}

    template <class Exception>
    bool parse_error(std::size_t offset, const std::string& /*token*/, const Exception& e) {
        m_offset = offset;
        m_reason = Reason(e);
        // A syntax error carries the lexer's place in its text; the place is computed
        // below for every fault alike.
        const size_t colon = m_reason.find(": ");
        if (m_reason.starts_with("parse error") && colon != std::string::npos)
            m_reason.erase(0, colon + 2);
        return false;
    }

    // "line L, column C: reason"; lines and columns count from 1, columns in bytes. The
    // offset counts the bytes read, the one at fault included (one past the end when the
    // text ended too early); a line break at fault belongs to the line it ends.
    std::string Error(const std::string& text) const {
        const std::string_view before(text.data(),
                                      std::min(m_offset - (m_offset > 0), text.size()));
        const size_t line = 1 + std::count(before.begin(), before.end(), '\n');
        const size_t lastBreak = before.rfind('\n');
        const size_t lineStart = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
        return "line " + std::to_string(line) + ", column " + std::to_string(m_offset - lineStart) +
               ": " + m_reason;
    }

private:
    std::size_t m_offset = 0;
    std::string m_reason;
};

}  // namespace

bool Parse(const std::string& text, nlohmann::json& doc, std::string& error) {
    LocatingParser parser(doc);
    if (json::sax_parse(text, &parser)) return true;
    doc = nullptr;
    error = parser.Error(text);
    return false;
}

bool ParseFile(const std::filesystem::path& path, nlohmann::json& doc, std::string& error) {
    std::string text;
    const CReadResult read = ReadRegularFile(path.string(), kMaxFileBytes, text);
    if (!read) {
        error = read.m_strReason;
        doc = nullptr;
        return false;
    }
    return Parse(text, doc, error);
}

std::string Reason(const nlohmann::json::exception& e) {
    // "[json.exception.out_of_range.406] number overflow ..." without its bracketed id.
    const std::string what = e.what();
    const size_t end = what.rfind("] ", what.find(' '));
    return end == std::string::npos ? what : what.substr(end + 2);
}

}  // namespace jsonread
