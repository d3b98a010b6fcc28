/*
 * Runs CAESEncrypt through round trips, limits and refusals, then checks the padding done by
 * CEncData. The fixture keys one cipher per test; text goes through Encrypt to hex, and the hex
 * through Decrypt and TrimRight back to text. Results are read from a buffer of the cipher object,
 * so a test copies into std::string what it needs after a later call. Where the input has to be
 * something Encrypt cannot produce, the cipher bytes come straight from CRijndael under the same
 * key with the chain sm_chain0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Bytes.h"
#include "crypto/AESEncrypt.h"
#include "crypto/EncData.h"
#include "crypto/Rijndael.h"

namespace {

// Sixteen characters, the length Initialize accepts. Where the key goes to CRijndael::MakeKey the
// length 16 is passed as well, so the terminating zero is not part of it.
constexpr char kKey[] = "5093817264019283";

class TextCipher : public testing::Test {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test goes on with an
    // unkeyed cipher.
    void SetUp() override { ASSERT_TRUE(m_cipher.Initialize(kKey)); }
    std::string Encrypt(const std::string& text) { return m_cipher.Encrypt(text.c_str()); }
    // Spaces at the end of the original text are lost along with the padding, so a round trip
    // gives back the exact text only if it does not end in a space.
    std::string Plain(const std::string& hex) {
        return m_cipher.TrimRight(m_cipher.Decrypt(hex.c_str()));
    }
    CAESEncrypt m_cipher;
};

TEST_F(TextCipher, PadsToWholeBlocksAndWritesUpperCaseHex) {
    const struct {
        // The hex length is the text length rounded up to 16, times two: 17 characters fill 32
        // bytes and give 64 digits. A text of exactly 16 gets no extra padding block.
        std::size_t length, hexLength;
    } cases[] = {{1, 32}, {15, 32}, {16, 32}, {17, 64}, {32, 64}, {33, 96}, {992, 1984}};
    for (const auto& c : cases) {
        const std::string hex = Encrypt(std::string(c.length, 'k'));
        EXPECT_EQ(hex.size(), c.hexLength) << c.length;
        EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
    }
}

TEST_F(TextCipher, EachTextIsEncryptedOnItsOwn) {
    const std::string first = Encrypt("0000&user01&pw&");
    Encrypt("something else entirely, two blocks");
    // A decryption and a longer text in between must leave no chain state behind; if the chain
    // carried over, the same text would encrypt differently the second time.
    m_cipher.Decrypt(first.c_str());
    EXPECT_EQ(Encrypt("0000&user01&pw&"), first);
    EXPECT_EQ(Plain(first), "0000&user01&pw&");
}

TEST_F(TextCipher, DecryptKeepsPaddingAndTrimRightRemovesIt) {
    EXPECT_EQ(std::string(m_cipher.Decrypt(Encrypt("abc").c_str())), "abc" + std::string(13, ' '));
    // The result buffer handed back to TrimRight itself.
    EXPECT_STREQ(m_cipher.TrimRight(m_cipher.Decrypt(Encrypt("abc").c_str())), "abc");
    // The 17 characters are padded to 32, and trimming cuts back to the 14 before the first
    // trailing space, since the text's own spaces look like padding.
    EXPECT_EQ(Plain(Encrypt("ends in spaces   ")), "ends in spaces");
    EXPECT_EQ(Plain(Encrypt(std::string(16, 'x'))), std::string(16, 'x'));
}

TEST_F(TextCipher, TrimRightRemovesTrailingSpacesOnly) {
    const struct {
        const char *in, *out;
    } cases[] = {{"     ", ""},    {"", ""},           {"  lead", "  lead"},
                 {"a b  ", "a b"}, {"tab\t", "tab\t"}, {"nl \n ", "nl \n"}};
    for (const auto& c : cases) {
        std::string caller = c.in;
        EXPECT_STREQ(m_cipher.TrimRight(caller.c_str()), c.out) << '"' << c.in << '"';
        EXPECT_EQ(caller, c.in) << "the caller's text is not changed";
    }
}

TEST_F(TextCipher, ReadsHexByTheWireRule) {
    const std::string hex = Encrypt("hex reading rule");  // 32 characters
    std::string lower = hex;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // If the hex happened to hold digits alone, lowering would change nothing and the next check
    // would prove nothing.
    ASSERT_NE(lower, hex);
    EXPECT_NE(Plain(lower), "hex reading rule");

    // A non-digit first character reads as 00; a non-digit second as the first digit alone.
    std::string a = hex, b = hex;
    a.replace(0, 2, "G7");
    // The digit after a bad first character is dropped too: "G7" equals "00", not "07".
    b.replace(0, 2, "00");
    // Both sides become std::string because EXPECT_EQ on two char pointers compares addresses, not
    // text.
    EXPECT_EQ(std::string(m_cipher.Decrypt(a.c_str())), std::string(m_cipher.Decrypt(b.c_str())));
    a.replace(0, 2, "9z");
    b.replace(0, 2, "09");
    EXPECT_EQ(std::string(m_cipher.Decrypt(a.c_str())), std::string(m_cipher.Decrypt(b.c_str())));

    EXPECT_EQ(Plain(hex + "F"), "hex reading rule") << "an unpaired last character is ignored";
}

TEST_F(TextCipher, GetEncryptIntReadsTheNumberAfterTheLastSeparator) {
    const struct {
        const char* text;
        char separator;
        // Without the separator the whole text is read, and reading stops at the first character
        // that is no digit, so "12&34" with '|' gives 12. No digits give 0, and a number too large
        // for int is held at 2147483647.
        int value;
    } cases[] = {{"id|42", '|', 42},
                 {"42", '|', 42},
                 {"a|b|-7", '|', -7},
                 {"x|", '|', 0},
                 {"12&34", '|', 12},
                 {"7", '\0', 7},
                 {"n&99999999999", '&', 2147483647}};
    const std::string untouched = Encrypt("untouched");
    for (const auto& c : cases) {
        const std::string hex = Encrypt(c.text);
        // The pointer is kept without a copy on purpose: if GetEncryptInt decrypted into the
        // result buffer, the text behind it would change. The hex is copied first because this
        // call overwrites it.
        const char* result = m_cipher.Encrypt("untouched");
        EXPECT_EQ(m_cipher.GetEncryptInt(hex.c_str(), c.separator), c.value) << c.text;
        EXPECT_EQ(result, untouched) << "the result buffer is not touched";
    }
}

TEST_F(TextCipher, DecryptStopsAtTheFirstZeroByte) {
    CRijndael aes;
    aes.MakeKey(reinterpret_cast<const unsigned char*>(kKey), CRijndael::sm_chain0, 16, 16);
    // The zero at index 2 would end the text for Encrypt, which takes a C string, so this block is
    // encrypted by CRijndael directly.
    const unsigned char plain[32] = {'a', 'b', 0, 'c', 'd'};
    unsigned char cipher[32];
    aes.Encrypt(plain, cipher, 32, CRijndael::CBC);
    std::string hex = ToHex(Bytes(cipher, cipher + 32));
    // ToHex writes lower case, and Decrypt reads letters as digits only in upper case.
    for (auto& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_STREQ(m_cipher.Decrypt(hex.c_str()), "ab");
}

TEST_F(TextCipher, RefusesWhatItCannotCipherAndKeepsThePreviousResult) {
    const std::string previous = Encrypt("previous");
    const std::string hex = Encrypt("abc");
    const struct {
        std::function<void()> call;
        // The lengths sit just past each limit. 31 hex characters count as 15 bytes once the
        // unpaired one is ignored, and 48 make a block and a half. 4001 is refused for its length
        // even though its last character would be ignored, so the limit is tested before the
        // pairing.
        const char* text;
    } cases[] = {
        {[&] { m_cipher.Encrypt(""); }, "Encrypt exception 2"},
        {[&] { m_cipher.Encrypt(nullptr); }, "Encrypt exception 2"},
        {[&] { m_cipher.Encrypt(std::string(993, 'x').c_str()); }, "Encrypt exception 3"},
        {[&] { m_cipher.Decrypt(hex.substr(0, 30).c_str()); }, "Decrypt exception 2"},
        {[&] { m_cipher.Decrypt(hex.substr(0, 31).c_str()); }, "Decrypt exception 2"},
        {[&] { m_cipher.Decrypt(""); }, "Decrypt exception 2"},
        {[&] { m_cipher.Decrypt((hex + hex.substr(0, 16)).c_str()); }, "Decrypt exception 2"},
        {[&] { m_cipher.Decrypt(std::string(4002, '0').c_str()); }, "Decrypt exception 3"},
        {[&] { m_cipher.GetEncryptInt(hex.substr(0, 30).c_str(), '|'); }, "Decrypt exception 2"},
        {[&] { m_cipher.GetEncryptInt(std::string(4001, '0').c_str(), '|'); },
         "Decrypt exception 3"},
        {[&] { m_cipher.TrimRight(std::string(2003, 'x').c_str()); }, "TrimRight exception"},
    };
    for (const auto& c : cases) {
        // Refilled for each case, so a buffer damaged by one refusal cannot affect the check of
        // the next.
        const char* result = m_cipher.Encrypt("previous");
        EXPECT_EQ(ThrownText(c.call), c.text);
        EXPECT_EQ(result, previous) << c.text << ": the result buffer keeps the previous text";
    }
    EXPECT_EQ(std::string(m_cipher.TrimRight(std::string(2002, 'x').c_str())).size(), 2002u);
}

TEST_F(TextCipher, AcceptsTheLargestTexts) {
    const std::string text(CAESEncrypt::MAX_PLAIN, 'q');
    EXPECT_EQ(Plain(Encrypt(text)), text);
    // 4000 hex characters: 2000 cipher bytes, more than Encrypt ever writes.
    CRijndael aes;
    aes.MakeKey(reinterpret_cast<const unsigned char*>(kKey), CRijndael::sm_chain0, 16, 16);
    Bytes plain(2000, 'z'), cipher(2000);
    aes.Encrypt(plain.data(), cipher.data(), cipher.size(), CRijndael::CBC);
    std::string hex = ToHex(cipher);
    for (auto& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Keeps the input exactly at the limit; should MAX_HEX change, the test stops here instead of
    // quietly testing a shorter text.
    ASSERT_EQ(hex.size(), CAESEncrypt::MAX_HEX);
    EXPECT_EQ(std::string(m_cipher.Decrypt(hex.c_str())), std::string(2000, 'z'));
}

TEST(TextCipherSetup, RefusesToWorkWithoutAProperKey) {
    CAESEncrypt cipher;
    // 32 digits make one whole block, so the refusals below can come only from the missing key,
    // not from the length.
    const std::string hex(32, '0');
    EXPECT_EQ(ThrownText([&] { cipher.Encrypt("abc"); }), "Encrypt exception 1");
    EXPECT_EQ(ThrownText([&] { cipher.Decrypt(hex.c_str()); }), "Decrypt exception 1");
    EXPECT_EQ(ThrownText([&] { cipher.GetEncryptInt(hex.c_str(), '|'); }), "Decrypt exception 1");
    const struct {
        const char* key;
        const char* text;
    } keys[] = {{nullptr, "MakeKey exception Empty key"},
                {"", "MakeKey exception Empty key"},
                {"123456789012345", "MakeKey exception Incorrect key length"},
                {"12345678901234567", "MakeKey exception Incorrect key length"}};
    for (const auto& k : keys) EXPECT_EQ(ThrownText([&] { cipher.Initialize(k.key); }), k.text);
    EXPECT_EQ(ThrownText([&] { cipher.Encrypt("abc"); }), "Encrypt exception 1")
        << "a refused key leaves the cipher unkeyed";
    EXPECT_TRUE(cipher.Initialize(kKey));
    // Each call takes the pointer returned by the one before it, so the methods have to accept
    // their own result buffer as input.
    EXPECT_EQ(std::string(cipher.TrimRight(cipher.Decrypt(cipher.Encrypt("abc")))), "abc");
}

TEST(EncData, PadsLikeLeftAlignedFormatting) {
    CEncData data;
    EXPECT_STREQ(data.m_szText, "") << "constructed empty";
    // Padding rounds up to a multiple of 16: 0 stays 0, 1 to 16 give 16, 17 gives 32, 500 gives
    // 512 and 1000 gives 1008.
    for (std::size_t length : {0, 1, 15, 16, 17, 31, 32, 500, 1000}) {
        const std::string text(length, 'e');
        data.SetData(text.c_str());
        const int padded = static_cast<int>((length + 15) / 16 * 16);
        char expected[2003];
        std::snprintf(expected, sizeof expected, "%-*s", padded, text.c_str());
        EXPECT_EQ(data.m_nPaddedLength, padded) << length;
        EXPECT_STREQ(data.m_szPaddedText, expected) << length;
        EXPECT_EQ(std::string(data.m_szText), text);
    }
    EXPECT_EQ(ThrownText([&] { data.SetData(std::string(1001, 'e').c_str()); }),
              "SetData exception");
    // The 1000 characters are those of the last loop pass, still in place after the refusal.
    EXPECT_EQ(std::strlen(data.m_szText), 1000u) << "a refused text changes nothing";
}

}  // namespace
