// The reports' escaping (JUnit and HTML) on any bytes: what comes out is well-formed UTF-8
// of characters XML 1.0 allows, with no markup character left bare, and reading its
// entities and "\xHH" escapes back gives the bytes that went in (for a text without a
// backslash of its own, which the escape form does not double).
#include "platform/desktop/runner/Markup.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "util/Utf8.h"

namespace {

constexpr std::string_view kEntities[][2] = {
    {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}};

bool IsAllowed(std::string_view character) {
    if (character.size() > 1) return character != "\xEF\xBF\xBE" && character != "\xEF\xBF\xBF";
    const auto c = static_cast<unsigned char>(character[0]);
    return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The escaped text read back, checking each entity and escape on the way.
std::string Unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        if (rest[0] == '&') {
            size_t matched = 0;
            for (const auto& [entity, character] : kEntities)
                if (rest.starts_with(entity)) {
                    out += character;
                    matched = entity.size();
                }
            FuzzCheck(matched > 0, "every & begins one of the five entities");
            i += matched;
        } else if (rest.starts_with("\\x") && rest.size() >= 4 && HexDigit(rest[2]) >= 0 &&
                   HexDigit(rest[3]) >= 0) {
            out += static_cast<char>(HexDigit(rest[2]) * 16 + HexDigit(rest[3]));
            i += 4;
        } else {
            out += rest[0];
            ++i;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string escaped = desktop::EscapeMarkup(text);
    for (size_t i = 0; i < escaped.size();) {
        const size_t length = Utf8CharLength(std::string_view(escaped).substr(i));
        FuzzCheck(length > 0, "the escaped text is well-formed UTF-8");
        FuzzCheck(IsAllowed(std::string_view(escaped).substr(i, length)),
                  "every character is one XML 1.0 allows");
        i += length;
    }
    FuzzCheck(escaped.find_first_of("<>\"'") == std::string::npos, "no bare markup character");
    const std::string back = Unescape(escaped);
    if (text.find('\\') == std::string_view::npos)
        FuzzCheck(back == text, "the escapes read back give the text");
    return 0;
}
