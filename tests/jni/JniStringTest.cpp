#include <gtest/gtest.h>

#include <string>

#include "platform/jni/JniString.h"

TEST(JniString, ConvertsWellFormedTextBothWays) {
    struct Case {
        const char* utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"01012345678", u"01012345678"},
        {"음성홍보 통화요청 3건", u"음성홍보 통화요청 3건"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},      // U+1F600, a surrogate pair
        {"a\xF4\x8F\xBF\xBFz", u"a\xDBFF\xDFFFz"},  // U+10FFFF, the last one
        {"\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", u"\x0080\x07FF\x0800\xFFFF"},  // edges
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JniString::Utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(JniString::Utf8FromUtf16(c.utf16), c.utf8) << c.utf8;
    }
}

TEST(JniString, ReplacesEachMalformedByteOfUtf8) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"a\x80z", u"a\xFFFDz"},                               // stray continuation
        {"\xC3", u"\xFFFD"},                                   // cut short at the end
        {"\xE2\x82", u"\xFFFD\xFFFD"},                         // cut short: each byte replaced
        {"\xC3(", u"\xFFFD("},                                 // lead without continuation
        {"\xC0\xAF", u"\xFFFD\xFFFD"},                         // overlong '/'
        {"\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},               // overlong, three bytes
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},               // a surrogate written as UTF-8
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},     // past U+10FFFF
        {"\xFF\xFE", u"\xFFFD\xFFFD"},                         // never valid
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},  // a zero stays a zero
    };
    for (const auto& c : cases) EXPECT_EQ(JniString::Utf16FromUtf8(c.utf8), c.utf16);
}

TEST(JniString, ReplacesUnpairedSurrogatesOfUtf16) {
    EXPECT_EQ(JniString::Utf8FromUtf16(u"a\xD83D"), "a\xEF\xBF\xBD");
    EXPECT_EQ(JniString::Utf8FromUtf16(u"\xDE00z"), "\xEF\xBF\xBDz");
    EXPECT_EQ(JniString::Utf8FromUtf16(u"\xD83D\xD83D\xDE00"), "\xEF\xBF\xBD\xF0\x9F\x98\x80");
}
