/*
 * Pins the buffer-based hex conversions in both directions: digit case and order, the result for
 * malformed pairs, and how many bytes each call writes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/HexCodec.h"

TEST(HexCodec, WritesUpperCaseHighHalfFirst) {
    const unsigned char bytes[] = {0x0A, 0xFF, 0x00, 0x7C};
    char out[2 * sizeof bytes + 1];
    // Filled with x so that the terminator checked below must come from the call, also for zero
    // bytes.
    std::memset(out, 'x', sizeof out);
    CharStr2HexStr(bytes, out, 4);
    EXPECT_STREQ(out, "0AFF007C");
    CharStr2HexStr(bytes, out, 0);
    EXPECT_STREQ(out, "");
}

TEST(HexCodec, ReadsPairsByTheLenientRule) {
    struct Case {
        const char* pair;
        unsigned char byte;
    } cases[] = {
        {"0A", 0x0A}, {"FF", 0xFF}, {"7c", 0x07},  // lower-case second: first digit alone
        {"aF", 0x00},                              // lower-case first: zero
        {"G1", 0x00}, {"9 ", 0x09}, {"F\0", 0x0F},  // a pair cut short by the terminator
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, so a call that wrote nothing would show.
        unsigned char byte = 0x55;
        Hex2Char(c.pair, byte);
        EXPECT_EQ(byte, c.byte) << c.pair;
    }
}

TEST(HexCodec, RoundTripsEveryByte) {
    unsigned char bytes[256], back[256];
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<unsigned char>(i);
    char hex[513];
    CharStr2HexStr(bytes, hex, 256);
    ASSERT_EQ(std::strlen(hex), 512u);
    // A marker just past the 255 bytes asked for.
    back[255] = 0xAA;
    HexStr2CharStr(hex, back, 255);
    EXPECT_EQ(std::memcmp(bytes, back, 255), 0);
    EXPECT_EQ(back[255], 0xAA) << "writes exactly n bytes, no terminator";
}
