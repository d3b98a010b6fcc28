/*
 * Covers the string-based hex conversions and the character set functions. Hex output is upper
 * case, decoding ends at the first zero byte, and the character set calls leave the output
 * untouched or return empty text, two of them logging their input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/LogCapture.h"
#include "util/MyEncoding.h"

TEST(MyEncoding, HexPairsAsTheWireForm) {
    char out[3] = {'x', 'x', 'x'};
    CMyEncoding::Char2Hex(0xA7, out);
    EXPECT_STREQ(out, "A7");
    unsigned char byte = 0;
    CMyEncoding::Hex2Char("3F", byte);
    EXPECT_EQ(byte, 0x3F);
    CMyEncoding::Hex2Char("z1", byte);
    EXPECT_EQ(byte, 0x00);
}

TEST(MyEncoding, CharStr2HexStrWritesEveryByte) {
    EXPECT_EQ(CMyEncoding::CharStr2HexStr("\x41\xFF"), "41FF");
    EXPECT_EQ(CMyEncoding::CharStr2HexStr(""), "");
    EXPECT_EQ(CMyEncoding::CharStr2HexStr("가"), "EAB080");
}

// A malformed pair decodes to zero and so ends the text as 00 does: in 41zz42, 41 gives A, zz
// gives zero, and 42 is not reached. In a6 the lower-case first digit already makes the byte zero.
TEST(MyEncoding, HexStr2CharStrStopsAtTheFirstZeroByte) {
    struct Case {
        const char* hex;
        std::string bytes;
    } cases[] = {
        {"414200", "AB"},   {"41zz42", "A"},
        {"a6", ""},         {"", ""},
        {"4142434", "ABC"},  // an odd last character is no pair
        {"EAB080", "가"},   {"7F80FF", "\x7F\x80\xFF"},
        {"00FF", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CMyEncoding::HexStr2CharStr(c.hex), c.bytes) << c.hex;
    std::string all;
    // Starts at 1, because a zero byte would end the decoding early.
    for (int i = 1; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(CMyEncoding::HexStr2CharStr(CMyEncoding::CharStr2HexStr(all)), all);
}

TEST(MyEncoding, CharacterSetEntryPointsConvertNothing) {
    char out[8] = "keep";
    EXPECT_EQ(CMyEncoding::code_convert("UTF-8", "EUC-KR", "가", 3, out, sizeof out), 0);
    EXPECT_STREQ(out, "keep");

    LogCapture capture;
    EXPECT_EQ(CMyEncoding::u2a("가나"), "");
    EXPECT_EQ(CMyEncoding::a2u("abc"), "");
    EXPECT_EQ(capture.Lines(),
              (std::vector<std::string>{"::u2a in(가나) out()", "::a2u in(abc) out()"}));
}
