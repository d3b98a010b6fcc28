#include "util/Utf8.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The sequence length a lead byte starts and the range its second byte must lie in, which
// keeps out overlong forms, surrogates and code points beyond U+10FFFF; 0 for a byte
// that starts none.
struct Lead {
    int length;
    unsigned char low, high;
};

Lead LeadOf(unsigned char c) {
    if (c < 0x80) return {1, 0, 0};
    if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
    if (c == 0xE0) return {3, 0xA0, 0xBF};
    if (c == 0xED) return {3, 0x80, 0x9F};
    if (c >= 0xE1 && c <= 0xEF) return {3, 0x80, 0xBF};
    if (c == 0xF0) return {4, 0x90, 0xBF};
    if (c >= 0xF1 && c <= 0xF3) return {4, 0x80, 0xBF};
    if (c == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// How many of the first bytes (at least one) belong to a well-formed sequence so far, and
// whether they make it whole.
struct Prefix {
    size_t taken;
    bool whole;
};

Prefix PrefixOf(std::string_view bytes) {
    const Lead lead = LeadOf(static_cast<unsigned char>(bytes[0]));
    size_t taken = 1;
    while (lead.length > 1 && taken < static_cast<size_t>(lead.length) && taken < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[taken]);
        const bool fits = taken == 1 ? c >= lead.low && c <= lead.high : c >= 0x80 && c <= 0xBF;
        if (!fits) break;
        ++taken;
    }
    return {taken, lead.length > 0 && taken == static_cast<size_t>(lead.length)};
}

}  // namespace

std::string ToValidUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const Prefix prefix = PrefixOf(bytes.substr(i));
        out.append(prefix.whole ? bytes.substr(i, prefix.taken) : kReplacement);
        i += prefix.taken;
    }
    return out;
}

size_t Utf8CharLength(std::string_view bytes) {
    if (bytes.empty()) return 0;
    const Prefix prefix = PrefixOf(bytes);
    return prefix.whole ? prefix.taken : 0;
}
