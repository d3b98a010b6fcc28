#include "util/MyFormat.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "util/StringFormat.h"

namespace {

// Bytes kept after the first delimiter that Explode finds.
constexpr std::size_t kExplodeRestLimit = 99999;
// Fraction digits FormatComma looks at.
constexpr std::size_t kFractionLimit = 99999;

// Spaces to strip from the front of text: none when it is spaces only.
std::size_t LeadingSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? 0 : first;
}

// Spaces to strip from the end of text: none when it is spaces only.
std::size_t TrailingSpaces(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? 0 : text.size() - last - 1;
}

std::string_view TrimSpaces(std::string_view text) {
    text.remove_prefix(LeadingSpaces(text));
    text.remove_suffix(TrailingSpaces(text));
    return text;
}

// Adds one to the trailing digits of text; true when the carry runs out of the front.
// A non-digit stops the carry.
bool IncrementDigits(std::string& text) {
    for (std::size_t i = text.size(); i-- > 0;) {
        if (text[i] == '9') {
            text[i] = '0';
        } else {
            if (text[i] >= '0' && text[i] <= '8') ++text[i];
            return false;
        }
    }
    return true;
}

// The sign of a number text, if any, and the rest.
std::string_view SplitSign(std::string_view& text) {
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        const std::string_view sign = text.substr(0, 1);
        text.remove_prefix(1);
        return sign;
    }
    return {};
}

// The groups of digits in order, joined by separator; groups past the end are left out.
std::string JoinGroups(std::string_view digits, std::string_view separator,
                       std::initializer_list<std::size_t> groups) {
    std::string out;
    std::size_t at = 0;
    for (const std::size_t count : groups) {
        if (at >= digits.size()) break;
        if (at > 0) out.append(separator);
        out.append(digits.substr(at, count));
        at += count;
    }
    return out;
}

// Length of the UTF-8 sequence a lead byte starts; 0 for bytes that start none.
std::size_t SequenceLength(unsigned char lead) {
    if (lead <= 0x7F) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

bool CMyFormat::Explode(std::vector<std::string>& out, std::string_view delimiter,
                        std::string_view text, bool trim) {
    out.clear();
    // Walk one view of the caller's text instead of copying the rest after every field,
    // so the cost stays linear in the text.
    std::string_view rest = text;
    while (!delimiter.empty()) {
        const std::size_t at = rest.find(delimiter);
        if (at == std::string_view::npos) break;
        const std::string_view field = rest.substr(0, at);
        out.emplace_back(trim ? TrimSpaces(field) : field);
        // Every rest is cut, but only the first cut can bite: later rests lie inside it.
        rest = rest.substr(at + delimiter.size(), kExplodeRestLimit);
    }
    out.emplace_back(trim ? TrimSpaces(rest) : rest);
    return true;
}

char* CMyFormat::TrimLeft(char* text) {
    const std::size_t length = std::strlen(text);
    const std::size_t strip = LeadingSpaces({text, length});
    if (strip > 0) std::memmove(text, text + strip, length - strip + 1);
    return text;
}

char* CMyFormat::TrimRight(char* text) {
    const std::size_t length = std::strlen(text);
    const std::size_t strip = TrailingSpaces({text, length});
    if (strip > 0) text[length - strip] = '\0';
    return text;
}

std::string CMyFormat::Left(std::string_view text, int n) {
    if (n < 0) return std::string(text);
    return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

std::string CMyFormat::Mid(std::string_view text, int start, int count) {
    const std::size_t from = start < 0 ? 0 : static_cast<std::size_t>(start);
    if (from >= text.size()) return {};
    const std::size_t length =
        count <= 0 ? std::string_view::npos : static_cast<std::size_t>(count);
    return std::string(text.substr(from, length));
}

std::string CMyFormat::AbstractDigit(std::string_view text) {
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9') digits.push_back(c);
    return digits;
}

std::string CMyFormat::FormatComma(std::string_view text) {
    const std::string_view sign = SplitSign(text);
    std::string out(sign);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A separator goes before every character with a multiple of three behind it.
        if (i > 0 && (text.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(text[i]);
    }
    return out;
}

std::string CMyFormat::FormatComma(std::int32_t value) {
    return FormatComma(ToString(value));
}

std::string CMyFormat::FormatComma(std::int64_t value) {
    return FormatComma(ToString(value));
}

std::string CMyFormat::FormatComma(std::string_view text, int places) {
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos || point == 0) return FormatComma(text);
    std::string_view whole = text.substr(0, point);
    if (places == 0) return FormatComma(whole);
    std::string fraction(text.substr(point + 1, kFractionLimit));
    const std::string_view sign = SplitSign(whole);
    std::string digits(whole);
    if (places > 0 && fraction.size() > static_cast<std::size_t>(places)) {
        const char dropped = fraction[places];
        fraction.resize(places);
        if (dropped >= '5' && dropped <= '9' && IncrementDigits(fraction) &&
            IncrementDigits(digits))
            digits.insert(digits.begin(), '1');
    }
    return FormatComma(std::string(sign) + digits) + "." + fraction;
}

std::string CMyFormat::FormatComma(double value, int places) {
    return FormatComma(mFormat("%f", value), places);
}

std::string CMyFormat::Round(std::string_view text, int n) {
    if (n < 0 || static_cast<std::size_t>(n) >= text.size()) return std::string(text);
    const std::string head(text.substr(0, n));
    // atol, then the low 32 bits as a signed number. The conversion is done in 64 bits on
    // every target: a 32-bit long (32-bit ARM) would saturate where the low bits are asked.
    auto number = static_cast<std::uint32_t>(std::strtoll(head.c_str(), nullptr, 10));
    const unsigned char next = static_cast<unsigned char>(text[n]);
    if (next > '4' && next < 0x80) ++number;
    return ToString(static_cast<std::int32_t>(number));
}

std::string CMyFormat::ToString(std::int32_t value) {
    return std::to_string(value);
}
std::string CMyFormat::ToString(std::uint32_t value) {
    return std::to_string(value);
}
std::string CMyFormat::ToString(std::int64_t value) {
    return std::to_string(value);
}
std::string CMyFormat::ToString(std::uint64_t value) {
    return std::to_string(value);
}

std::string CMyFormat::FormatTelNum(std::string_view number, std::string_view separator) {
    const std::string digits = AbstractDigit(number);
    switch (digits.size()) {
        case 5:
        case 6:
        case 7:
            // Three digits, then the rest; no empty group and no trailing separator.
            return JoinGroups(digits, separator, {3, 4});
        case 8:
            return JoinGroups(digits, separator, {4, 4});
        case 9:
            return JoinGroups(digits, separator, {2, 3, 4});
        case 10:
            if (digits.compare(0, 2, "02") == 0) return JoinGroups(digits, separator, {2, 4, 4});
            return JoinGroups(digits, separator, {3, 3, 4});
        case 11:
            return JoinGroups(digits, separator, {3, 4, 4});
        default:
            return digits;
    }
}

std::string CMyFormat::UTF8_Cut(std::string_view text, int budget) {
    std::string out;
    std::size_t at = 0;
    while (budget > 0 && at < static_cast<std::size_t>(budget) && at < text.size()) {
        const std::size_t length = SequenceLength(static_cast<unsigned char>(text[at]));
        if (length == 0) {
            ++at;
            continue;
        }
        // A character cut short by the end of the text is dropped, never read past.
        if (at + length > text.size()) break;
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

std::string CMyFormat::FormatDate(std::string_view text, std::string_view separator) {
    return text.size() == 8 ? JoinGroups(text, separator, {4, 2, 2}) : std::string();
}

std::string CMyFormat::FormatTime(std::string_view text, std::string_view separator) {
    return text.size() == 6 ? JoinGroups(text, separator, {2, 2, 2}) : std::string();
}

std::string CMyFormat::FormatSecToHour(int seconds) {
    const int rest = seconds % 3600;
    return mFormat("%02d:%02d:%02d", seconds / 3600, rest / 60, rest % 60);
}
