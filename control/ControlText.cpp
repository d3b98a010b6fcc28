/*
 * Converts between raw text and the escaped words of a control line. A line is split first and
 * each word unescaped afterwards, so an escaped space stays inside its word. EscapeControlText and
 * UnescapeControlWord are inverses: what the first writes, the second turns back into the same
 * bytes. ControlReplyLine shares the escaping loop but leaves backslashes alone, so its result
 * can't be reversed that way.
 */
#include "control/ControlText.h"

#include <cstdio>

std::vector<std::string> SplitControlWords(const std::string& line) {
    std::vector<std::string> words;
    size_t pos = 0;
    for (;;) {
        const size_t start = line.find_first_not_of(" \t", pos);
        if (start == std::string::npos) break;
        // For the last word pos becomes npos; substr then stops at the end of the line, and the
        // next search finds nothing and ends the loop.
        pos = line.find_first_of(" \t", start);
        words.push_back(line.substr(start, pos - start));
    }
    return words;
}

namespace {

std::string Escaped(const std::string& text, bool backslash) {
    std::string escaped;
    for (const char c : text) {
        // As unsigned, the bytes of multi-byte characters lie above 0x7F and are copied unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' && backslash) {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            // Four characters and the terminating zero: byte 0x1B becomes "\x1b".
            char sz[5];
            std::snprintf(sz, sizeof sz, "\\x%02x", u);
            escaped += sz;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::string EscapeControlText(const std::string& text) {
    return Escaped(text, true);
}

std::string ControlReplyLine(const std::string& reply) {
    return Escaped(reply, false);
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Builds the result in a local string, so text is untouched when an escape is bad. For example,
// "a\sb" yields "a b".
bool UnescapeControlWord(const std::string& word, std::string& text, std::string& error) {
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '\\') {
            out += word[i];
            continue;
        }
        // A backslash at the very end gives a zero here, which matches no escape and is reported
        // as bad.
        const char cNext = i + 1 < word.size() ? word[i + 1] : '\0';
        const char* simple = nullptr;
        switch (cNext) {
            case 's':
                simple = " ";
                break;
            case 't':
                simple = "\t";
                break;
            case 'n':
                simple = "\n";
                break;
            case 'r':
                simple = "\r";
                break;
            case '\\':
                simple = "\\";
                break;
            default:
                break;
        }
        if (simple != nullptr) {
            out += simple;
            ++i;
            continue;
        }
        // Digits past the end of the word count as -1, so a cut-off "\x4" is refused without
        // reading beyond it.
        const int high = i + 2 < word.size() ? HexDigit(word[i + 2]) : -1;
        const int low = i + 3 < word.size() ? HexDigit(word[i + 3]) : -1;
        if (cNext != 'x' || high < 0 || low < 0) {
            error = "bad escape at byte " + std::to_string(i) + " of " + EscapeControlText(word) +
                    " (\\s, \\t, \\n, \\r, \\\\ or \\xHH)";
            return false;
        }
        out += static_cast<char>(high * 16 + low);
        // Together with the loop's own step this passes all four characters: "\x41" gives 4 * 16 +
        // 1 = 65, the letter A.
        i += 3;
    }
    text = std::move(out);
    return true;
}
