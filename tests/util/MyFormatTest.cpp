/*
 * Table-driven checks of the text helpers: splitting, trimming, cutting, digit grouping, rounding,
 * and phone, date and time layouts. Many rows pin edge behaviour that callers could come to depend
 * on, such as byte limits, signs, malformed input and 32-bit wrapping. Each table prints its input
 * on a mismatch, so a failing row can be found without a debugger.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "util/MyFormat.h"

using Fields = std::vector<std::string>;

// Trimming takes spaces only, so a tab stays, and a field made up of nothing but spaces is kept as
// it is. Delimiters match from the left: in a&&&b the first two form the delimiter and the third
// begins the next field.
TEST(MyFormatExplode, SplitsIntoFieldsByTheRules) {
    struct Case {
        const char* delimiter;
        std::string text;
        bool trim;
        Fields fields;
    } cases[] = {
        {"&", "0000&abc&&x&", true, {"0000", "abc", "", "x", ""}},
        {"&", "", true, {""}},
        {"&", "  whole text  ", true, {"whole text"}},
        {"&", "  whole text  ", false, {"  whole text  "}},
        {"&", "&a", true, {"", "a"}},
        {"&&", "a&&&b", true, {"a", "&b"}},
        {"&", "a & b", true, {"a", "b"}},
        {"&", "a & b", false, {"a ", " b"}},
        {"&", " 12 &   &\tx &   ", true, {"12", "   ", "\tx", "   "}},
        {"^", "1^2&3^", true, {"1", "2&3", ""}},
        {"&", "한글 & 값", true, {"한글", "값"}},
        // An empty delimiter: one field, the whole text.
        {"", " a&b ", true, {"a&b"}},
        {"", "", false, {""}},
    };
    for (const auto& c : cases) {
        // Old entries show that the output is replaced, not appended to.
        Fields out{"stale", "entries"};
        EXPECT_TRUE(CMyFormat::Explode(out, c.delimiter, c.text, c.trim));
        EXPECT_EQ(out, c.fields) << '"' << c.text << "\" at \"" << c.delimiter << '"';
    }
}

TEST(MyFormatExplode, TakesStdStringAndLeavesItUnchanged) {
    const std::string reply = "0000& 1 &2";
    Fields out;
    CMyFormat::Explode(out, "&", reply, true);
    EXPECT_EQ(out, (Fields{"0000", "1", "2"}));
    EXPECT_EQ(reply, "0000& 1 &2");
}

// After the first delimiter, 99,990 bytes of body and one delimiter use 99,991 of the 99,999
// bytes, leaving room for the 8 bytes abcdefgh; the delimiter and zz behind them are lost.
TEST(MyFormatExplode, SeesOnly99999BytesAfterTheFirstDelimiter) {
    const std::string head = "0000&";
    // 99 990 bytes of one field, then "&tail" straddling the cut at 99 999.
    const std::string body(99990, 'x');
    Fields out;
    CMyFormat::Explode(out, "&", head + body + "&abcdefgh&zz", false);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "0000");
    EXPECT_EQ(out[1], body);
    EXPECT_EQ(out[2], "abcdefgh") << "the last field ends at the cut";

    // A delimiter that would begin right at the cut is never seen.
    const std::string exact(99999, 'y');
    // The y field fills all 99,999 bytes, so the second delimiter and b fall outside.
    CMyFormat::Explode(out, "&", "a&" + exact + "&b", false);
    EXPECT_EQ(out, (Fields{"a", exact}));

    // Without any delimiter nothing is cut.
    const std::string big(150000, 'z');
    // The limit counts from the first delimiter, so a text without one keeps its 150,000 bytes.
    CMyFormat::Explode(out, "&", big, false);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].size(), big.size());
}

TEST(MyFormatExplode, TrimsLongFieldsWholly) {
    const std::string field(2000, 'q');
    Fields out;
    CMyFormat::Explode(out, "&", "  " + field + "  &  " + field + "  ", true);
    EXPECT_EQ(out, (Fields{field, field}));
}

// As with Explode, tabs stay and a text of spaces alone is left unchanged by either function.
TEST(MyFormatTrim, StripsSpacesInPlace) {
    struct Case {
        const char* text;
        const char* left;
        const char* right;
    } cases[] = {
        {"  ab ", "ab ", "  ab"}, {"   ", "   ", "   "},          {"", "", ""},
        {"ab", "ab", "ab"},       {"\tab\t", "\tab\t", "\tab\t"}, {" a b ", "a b ", " a b"},
    };
    for (const auto& c : cases) {
        std::string left = c.text, right = c.text;
        // The returned pointer is the argument itself: the text is moved within its buffer.
        EXPECT_EQ(CMyFormat::TrimLeft(left.data()), left.data());
        EXPECT_STREQ(left.c_str(), c.left) << '"' << c.text << '"';
        EXPECT_EQ(CMyFormat::TrimRight(right.data()), right.data());
        EXPECT_STREQ(right.c_str(), c.right) << '"' << c.text << '"';
    }
}

TEST(MyFormatTrim, StripsTextsBeyond511BytesWithoutCutting) {
    const std::string body(3000, 'k');
    std::string text = std::string(600, ' ') + body + std::string(700, ' ');
    CMyFormat::TrimLeft(text.data());
    // Trimming moves the terminator but not the string object's size, so the result is read
    // through c_str.
    EXPECT_EQ(std::string(text.c_str()), body + std::string(700, ' '));
    CMyFormat::TrimRight(text.data());
    EXPECT_EQ(std::string(text.c_str()), body);
}

// A negative count for Left, or a count of zero or less for Mid, means the rest of the text. A
// negative start counts as 0 without shortening the count, so -3 with 2 gives ab; a start at or
// past the end gives an empty text.
TEST(MyFormatPieces, LeftAndMidTakeBytesByPosition) {
    EXPECT_EQ(CMyFormat::Left("abc", 0), "");
    EXPECT_EQ(CMyFormat::Left("abc", 2), "ab");
    EXPECT_EQ(CMyFormat::Left("abc", 5), "abc");
    EXPECT_EQ(CMyFormat::Left("abc", -1), "abc");
    EXPECT_EQ(CMyFormat::Left("", 3), "");
    struct Case {
        int start, count;
        const char* result;
    } mids[] = {
        {2, 3, "cde"}, {2, 0, "cdef"},   {2, -4, "cdef"}, {9, 1, ""},        {6, 1, ""},
        {-3, 2, "ab"}, {0, 6, "abcdef"}, {5, 9, "f"},     {INT_MIN, 1, "a"},
    };
    for (const auto& c : mids)
        EXPECT_EQ(CMyFormat::Mid("abcdef", c.start, c.count), c.result)
            << c.start << "," << c.count;
    EXPECT_EQ(CMyFormat::Mid("", 0, 1), "");
}

TEST(MyFormatPieces, AbstractDigitKeepsAsciiDigitsOnly) {
    EXPECT_EQ(CMyFormat::AbstractDigit("010-1234-5678"), "01012345678");
    EXPECT_EQ(CMyFormat::AbstractDigit("(02) 555 0101"), "025550101");
    EXPECT_EQ(CMyFormat::AbstractDigit(""), "");
    EXPECT_EQ(CMyFormat::AbstractDigit("번호 ０１ 7"), "7") << "full-width digits are not ASCII";
    const std::string many(200, '9');
    EXPECT_EQ(CMyFormat::AbstractDigit("+" + many + "-"), many) << "more than 80 digits kept";
}

// A leading sign is set apart before grouping, so -100000 does not become -,100,000. Characters
// are counted without checking that they are digits, hence a,bcd.
TEST(MyFormatComma, GroupsByThreesFromTheRight) {
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"", ""},
        {"-", "-"},
        {"+", "+"},
        {"+1000", "+1,000"},
        {"100", "100"},
        {"1000", "1,000"},
        {"-100000", "-100,000"},
        {"1234567", "1,234,567"},
        {"12", "12"},
        {"abcd", "a,bcd"},
    };
    for (const auto& c : cases) EXPECT_EQ(CMyFormat::FormatComma(c.text), c.result) << c.text;
    // Written as a subtraction because 2147483648 does not fit an int, so negating it would not
    // give an int constant.
    EXPECT_EQ(CMyFormat::FormatComma(std::int32_t{-2147483647 - 1}), "-2,147,483,648");
    EXPECT_EQ(CMyFormat::FormatComma(std::int32_t{999}), "999");
    EXPECT_EQ(CMyFormat::FormatComma(INT64_MIN), "-9,223,372,036,854,775,808");
    EXPECT_EQ(CMyFormat::FormatComma(std::string("5000")), "5,000");
}

// Text input is not padded: 1234.5 to 2 places keeps one. Zero places drop the fraction without
// rounding (1234.9 gives 1,234), and -1 keeps it whole. For 1.996 to 2 places, 99 is kept, the 6
// rounds it to 100, and the carry gives 2.00.
TEST(MyFormatComma, WithDecimalPlaces) {
    struct Case {
        const char* text;
        int places;
        const char* result;
    } cases[] = {
        {"1234.9", 0, "1,234"},
        {"1234.5", 2, "1,234.5"},
        {"1234.567", 2, "1,234.57"},
        {"1234.564", 2, "1,234.56"},
        {".5", 2, ".5"},
        {"1234", 2, "1,234"},
        {"1234.5678", -1, "1,234.5678"},
        {"-1234.567", 1, "-1,234.6"},
        // Leading zeros of the kept places survive; a carry runs into the integer part.
        {"1234.056", 2, "1,234.06"},
        {"1.996", 2, "2.00"},
        {"999.95", 1, "1,000.0"},
        {"-99.99", 1, "-100.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMyFormat::FormatComma(c.text, c.places), c.result)
            << c.text << " to " << c.places;
    // A double, unlike a text, is padded to the places asked for.
    EXPECT_EQ(CMyFormat::FormatComma(1234.5, 2), "1,234.50");
    EXPECT_EQ(CMyFormat::FormatComma(-1234567.0, 0), "-1,234,567");
    // 1e100 has 101 digits before the point, and (101 - 1) / 3 gives 33 commas.
    EXPECT_EQ(CMyFormat::FormatComma(1e100, 0).size(), 101u + 33u) << "no 99-character limit";
}

// The first n characters are read as a number and the next one decides: 12355 at 3 keeps 123, and
// the 5 makes it 124. At 0 nothing is kept, so the result is 0 or 1. The deciding character is
// compared by its code, so a letter rounds up, while the byte 0xEA does not. A text no longer than
// n, or a negative n, returns the text unchanged. 42949672964 at 10 keeps 4294967296, which is 2
// to the 32nd, so its low 32 bits are 0.
TEST(MyFormatRound, RoundsHalfUpOnTheNextCharacter) {
    struct Case {
        const char* text;
        int n;
        const char* result;
    } cases[] = {
        {"12355", 3, "124"},
        {"12345", 3, "123"},
        {"125", 0, "0"},
        {"525", 0, "1"},
        {"199", 2, "20"},
        {"19", 2, "19"},
        {"19", -1, "19"},
        {"1a", 1, "2"},
        {"1\xEA", 1, "1"},
        {"ab", 1, "1"},
        // atol keeps only the low 32 bits, on both sides of the range.
        {"42949672964", 10, "0"},
        {"-21474836490", 11, "2147483647"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMyFormat::Round(c.text, c.n), c.result) << c.text << " at " << c.n;
}

TEST(MyFormatToString, WritesEveryWidth) {
    EXPECT_EQ(CMyFormat::ToString(std::int32_t{-7}), "-7");
    EXPECT_EQ(CMyFormat::ToString(std::uint32_t{4294967295u}), "4294967295");
    EXPECT_EQ(CMyFormat::ToString(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(CMyFormat::ToString(UINT64_MAX), "18446744073709551615");
}

// Existing separators are dropped before the digits are counted. The prefix 02 makes a two-digit
// area code only for 9 or 10 digits; with 11 the grouping is 3-4-4 regardless. Up to 4 digits, or
// the 12 of the +82 row, get no separator.
TEST(MyFormatTelNum, GroupsByDigitCount) {
    struct Case {
        const char* number;
        const char* result;
    } cases[] = {
        {"", ""},
        {"114", "114"},
        {"1234", "1234"},
        {"12345", "123-45"},
        {"123456", "123-456"},
        {"1234567", "123-4567"},
        {"15881234", "1588-1234"},
        {"1588-1234", "1588-1234"},
        {"021234567", "02-123-4567"},
        {"02 123 4567", "02-123-4567"},
        {"0212345678", "02-1234-5678"},
        {"0311234567", "031-123-4567"},
        {"01012345678", "010-1234-5678"},
        {"010-1234-5678", "010-1234-5678"},
        {"02123456789", "021-2345-6789"},
        {"+82 10 1234 5678", "821012345678"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMyFormat::FormatTelNum(c.number, "-"), c.result) << c.number;
    EXPECT_EQ(CMyFormat::FormatTelNum("01012345678", ". "), "010. 1234. 5678");
    EXPECT_EQ(CMyFormat::FormatTelNum(std::string("0311234567"), ""), "0311234567");
}

// The budget is in bytes and limits where a character may begin, so the result can be longer than
// it. With three-byte characters, a budget of 4 admits the second, which begins at offset 3, but a
// budget of 3 does not.
TEST(MyFormatUtf8Cut, KeepsWholeCharactersBeginningInTheBudget) {
    struct Case {
        std::string text;
        int budget;
        std::string result;
    } cases[] = {
        {"abc", 2, "ab"},
        {"a가", 2, "a가"},
        {"가나다", 4, "가나"},
        {"가나다", 3, "가"},
        {"가나다", 9, "가나다"},
        {"가나다", 100, "가나다"},
        {"abc", 0, ""},
        {"abc", -5, ""},
        {"é€😀x", 4, "é€"},
        {"é€😀x", 6, "é€😀"},
        // Stray bytes are skipped, never copied.
        {"\x80"
         "a\xC0\xC1\xF5z",
         10, "az"},
        // A text that ends inside a character drops the incomplete character.
        {"ab\xEA\xB0", 10, "ab"},
        {"a\xF0\x9F", 5, "a"},
        {"\xC3", 5, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMyFormat::UTF8_Cut(c.text, c.budget), c.result) << c.text << " / " << c.budget;
}

// A date needs exactly 8 characters and a time exactly 6; other lengths give an empty text.
TEST(MyFormatDateTime, InsertsSeparatorsIntoCompactForms) {
    EXPECT_EQ(CMyFormat::FormatDate("20231225", "-"), "2023-12-25");
    EXPECT_EQ(CMyFormat::FormatDate("20231225", " / "), "2023 / 12 / 25");
    EXPECT_EQ(CMyFormat::FormatDate("2023122", "-"), "");
    EXPECT_EQ(CMyFormat::FormatDate("202312250", "-"), "");
    EXPECT_EQ(CMyFormat::FormatDate("", "-"), "");
    EXPECT_EQ(CMyFormat::FormatTime("143005", ":"), "14:30:05");
    EXPECT_EQ(CMyFormat::FormatTime("1430", ":"), "");
    EXPECT_EQ(CMyFormat::FormatTime("1430055", ":"), "");
}

// Hours do not wrap at 24. Division truncates toward zero, so each part of a negative time has its
// own sign: -61 is 0 hours, -1 minute and -1 second.
TEST(MyFormatDateTime, FormatSecToHour) {
    struct Case {
        int seconds;
        const char* result;
    } cases[] = {
        {0, "00:00:00"},       {3661, "01:01:01"}, {59, "00:00:59"},    {86399, "23:59:59"},
        {360000, "100:00:00"}, {-61, "00:-1:-1"},  {-3661, "-1:-1:-1"}, {INT_MAX, "596523:14:07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMyFormat::FormatSecToHour(c.seconds), c.result) << c.seconds;
}
