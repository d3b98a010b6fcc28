/*
 * Checks that CMyEncVar gives back the numbers and texts put into it, and how it fails when it
 * can't. Texts return padded with spaces to a multiple of 16. Failures are thrown as C strings,
 * which Thrown turns into text to compare.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "protocol/MyEncVar.h"

namespace {

// Catches only const char*; an exception of another type passes through and fails the test.
std::string Thrown(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const char* pszText) {
        return pszText;
    }
    return "(nothing)";
}

TEST(MyEncVar, KeepsNumbersAndTextsThroughTheSharedCipher) {
    CMyEncVar number(42);
    EXPECT_EQ(number.GetInt(), 42);
    EXPECT_EQ(number.GetString(), "42" + std::string(14, ' '));
    number = -7;
    EXPECT_EQ(number.GetInt(), -7);
    number = "123abc";
    EXPECT_EQ(number.GetInt(), 123);

    char szMutable[] = "mutable";
    CMyEncVar text;
    text = szMutable;
    EXPECT_EQ(text.GetString(), "mutable" + std::string(9, ' '));
    const CMyEncVar copy = text;
    EXPECT_EQ(copy.GetString(), text.GetString());
}

TEST(MyEncVar, EmptyAndOverlongValuesFailToRead) {
    EXPECT_EQ(Thrown([] { CMyEncVar().GetString(); }), "Decrypt exception 2");
    EXPECT_EQ(Thrown([] { CMyEncVar().GetInt(); }), "Decrypt exception 2");
    EXPECT_EQ(Thrown([] { CMyEncVar(""); }), "Encrypt exception 2");

    // 112 is 7 times 16, so this text returns without padding, whereas 113 bytes round up to 128.
    const std::string strLongest(112, 'x');
    EXPECT_EQ(CMyEncVar(strLongest.c_str()).GetString(), strLongest);
    // 113 bytes take 256 hex characters, one more than the buffer holds: nothing is stored.
    CMyEncVar tooLong(std::string(113, 'y').c_str());
    EXPECT_EQ(Thrown([&] { tooLong.GetString(); }), "Decrypt exception 2");
}

}  // namespace
