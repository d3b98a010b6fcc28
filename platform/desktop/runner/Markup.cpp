#include "platform/desktop/runner/Markup.h"

#include "util/Utf8.h"

namespace desktop {

namespace {

// A well-formed character (its UTF-8 bytes) that XML 1.0 allows: no C0 control but tab,
// line feed and carriage return, and neither U+FFFE nor U+FFFF (UTF-8 cannot hold a
// surrogate, and everything above U+FFFF up to U+10FFFF is allowed).
bool IsXmlChar(std::string_view character) {
    if (character.size() == 1) {
        const auto c = static_cast<unsigned char>(character[0]);
        return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
    }
    return character != "\xEF\xBF\xBE" && character != "\xEF\xBF\xBF";
}

void AppendByteEscape(std::string& out, char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto c = static_cast<unsigned char>(byte);
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

void AppendCharacter(std::string& out, std::string_view character) {
    switch (character[0]) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += character;
    }
}

}  // namespace

std::string EscapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        const size_t length = Utf8CharLength(rest);
        // The bytes after a refused one are looked at afresh: a refused character's
        // continuation bytes are each escaped in turn.
        if (length == 0 || !IsXmlChar(rest.substr(0, length))) {
            AppendByteEscape(out, rest[0]);
            ++i;
            continue;
        }
        AppendCharacter(out, rest.substr(0, length));
        i += length;
    }
    return out;
}

}  // namespace desktop
