// Mending bytes into UTF-8: well-formed text passes unchanged, and every ill-formed
// sequence becomes one replacement character per maximal subpart. The length of the
// character a text begins with, or none.
#include <gtest/gtest.h>

#include <string>

#include "util/Utf8.h"

namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8, ReplacesEachIllFormedSequenceOnce) {
    struct Case {
        std::string bytes;
        std::string mended;
    } cases[] = {
        // Well-formed: ASCII, two, three and four bytes, the edges of the ranges, a zero byte.
        {"", ""},
        {"12,500,000원", "12,500,000원"},
        {"\xC2\x80\xDF\xBF", "\xC2\x80\xDF\xBF"},
        {"\xE0\xA0\x80\xEF\xBF\xBF", "\xE0\xA0\x80\xEF\xBF\xBF"},
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},  // U+D7FF, just below the surrogates
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        // The money field of a damaged state reply.
        {"12\xFF"
         "50000",
         "12" + R + "50000"},
        // Lone continuation bytes, each on its own.
        {"\x80", R},
        {"a\x80\xBF"
         "b",
         "a" + R + R + "b"},
        // Bytes that start nothing.
        {"\xC0\xC1\xF5\xFF", R + R + R + R},
        // Overlong forms: the lead and each byte after it.
        {"\xC0\xAF", R + R},
        {"\xE0\x80\xAF", R + R + R},
        {"\xF0\x80\x80\xAF", R + R + R + R},
        // Surrogates U+D800 and U+DFFF.
        {"\xED\xA0\x80", R + R + R},
        {"\xED\xBF\xBF", R + R + R},
        // Beyond U+10FFFF.
        {"\xF4\x90\x80\x80", R + R + R + R},
        // Truncated sequences: the well-formed prefix is one replacement.
        {"\xE2\x82"
         "x",
         R + "x"},
        {"\xF0\x9F\x98"
         "x",
         R + "x"},
        {"\xEA\xB0"
         "\xEA\xB0\x80",
         R + "가"},
        // The byte at the end.
        {"원\xEC", "원" + R},
        {"원\xEC\x9B", "원" + R},
        {"ab\xC3", "ab" + R},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(ToValidUtf8(c.bytes), c.mended);
    }
}

TEST(Utf8, MeasuresTheCharacterATextBeginsWith) {
    const struct {
        std::string bytes;
        size_t length;
    } cases[] = {
        {"", 0},
        {std::string("\0x", 2), 1},
        {"ab", 1},
        {"\xC2\x80x", 2},
        {"원", 3},
        {"\xEF\xBF\xBF", 3},  // U+FFFF: a character, whatever XML thinks of it
        {"\xF4\x8F\xBF\xBF", 4},
        {"\x80", 0},
        {"\xC0\xAF", 0},
        {"\xED\xA0\x80", 0},
        {"\xF4\x90\x80\x80", 0},
        {"\xE2\x82x", 0},
        {"\xEC\x9B", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(Utf8CharLength(c.bytes), c.length);
    }
}

}  // namespace
