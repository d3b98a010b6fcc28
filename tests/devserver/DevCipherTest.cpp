/*
 * Pins down the cipher's output with a known AES-128 vector, then its padding and hex form by
 * round trips, and the inputs it has to refuse. The password hash is tested through its stored
 * text: HashPassword produces it and CheckPassword has to accept the right password alone.
 * Malformed input is expected to give false, whereas a bad key throws.
 */
#include <gtest/gtest.h>

#include "devserver/DevCipher.h"
#include "devserver/PasswordHash.h"

namespace {

// Appending byte by byte keeps zero bytes, at which a string built from a C literal would end. The
// int parameter allows values such as 0xff, which a braced list of signed char would reject as
// narrowing.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

TEST(DevCipher, MatchesTheAes128ExampleVector) {
    // One block in CBC from a zero chain block is the plain block cipher.
    const DevCipher cipher(Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    const std::string plain = Bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                                     0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff});
    EXPECT_EQ(cipher.EncryptHex(plain), "69C4E0D86A7B0430D8CDB78070B4C55A");
}

TEST(DevCipher, PadsWithSpacesToWholeBlocksAndRoundTrips) {
    const DevCipher cipher("0123456789ABCDEF");
    const struct {
        size_t len;
        size_t hex;
    } cases[] = {{1, 32}, {15, 32}, {16, 32}, {17, 64}, {32, 64}, {33, 96}};
    for (const auto& c : cases) {
        const std::string plain(c.len, 'a');
        const std::string hex = cipher.EncryptHex(plain);
        ASSERT_EQ(hex.size(), c.hex) << c.len;
        EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        std::string back;
        ASSERT_TRUE(cipher.DecryptHex(hex, back));
        // Decryption leaves the padding in place: for 17 bytes, 64 / 2 - 17 = 15 spaces follow the
        // text.
        EXPECT_EQ(back, plain + std::string(c.hex / 2 - c.len, ' '));
    }
    // Empty text fills no block, so nothing is padded or encrypted.
    EXPECT_EQ(cipher.EncryptHex(""), "");
}

TEST(DevCipher, DecryptRefusesWhatIsNoWholeUpperCaseHexBlock) {
    const DevCipher cipher("0123456789ABCDEF");
    std::string out;
    EXPECT_FALSE(cipher.DecryptHex("", out));
    // 30 digits make 15 bytes, one short of a block; the next case has the full 32 characters, so
    // only its G can be the cause.
    EXPECT_FALSE(cipher.DecryptHex(std::string(30, '0'), out));
    EXPECT_FALSE(cipher.DecryptHex(std::string(31, '0') + "G", out));
    // Lower-case letters are no digits of the wire's hex form.
    EXPECT_FALSE(cipher.DecryptHex("0123456789abcdef0123456789ABCDEF", out));
    // The same digits as above, all in upper case, pass: the check is on form, not on what the
    // block decrypts to.
    EXPECT_TRUE(cipher.DecryptHex("0123456789ABCDEF0123456789ABCDEF", out));
}

TEST(DevCipher, RefusesAKeyOfAnotherLength) {
    EXPECT_THROW(DevCipher("short"), std::invalid_argument);
}

TEST(PasswordHash, ChecksOnlyTheRightPassword) {
    const std::string stored = HashPassword("s3cret");
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_TRUE(CheckPassword("s3cret", stored));
    // A trailing space counts here, although the cipher pads with spaces.
    EXPECT_FALSE(CheckPassword("s3cret ", stored));
    EXPECT_FALSE(CheckPassword("", stored));
    EXPECT_NE(HashPassword("s3cret"), stored);  // a fresh salt every time
    // A stored value that cannot be used has to yield false rather than an exception, which would
    // fail the test.
    for (const char* bad :
         {"", "s3cret", "pbkdf2-sha256$x", "pbkdf2-sha256$10$zz$00", "pbkdf2-sha256$0$00$00"})
        EXPECT_FALSE(CheckPassword("s3cret", bad)) << bad;
}

}  // namespace
