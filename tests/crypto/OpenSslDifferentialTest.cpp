// Our cipher against OpenSSL's EVP AES, an independent implementation, on random input.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <random>
#include <string>

#include "Bytes.h"
#include "crypto/AESEncrypt.h"
#include "crypto/Rijndael.h"

namespace {

// Maps our mode and key length to the matching EVP cipher. The length is not checked: whatever is
// not 16 or 24 gets the 256-bit cipher, so callers must pass 16, 24 or 32.
const EVP_CIPHER* Cipher(int keyLength, int mode) {
    switch (mode) {
        case CRijndael::CBC:
            return keyLength == 16   ? EVP_aes_128_cbc()
                   : keyLength == 24 ? EVP_aes_192_cbc()
                                     : EVP_aes_256_cbc();
        case CRijndael::CFB:
            return keyLength == 16   ? EVP_aes_128_cfb128()
                   : keyLength == 24 ? EVP_aes_192_cfb128()
                                     : EVP_aes_256_cfb128();
        default:
            return keyLength == 16   ? EVP_aes_128_ecb()
                   : keyLength == 24 ? EVP_aes_192_ecb()
                                     : EVP_aes_256_ecb();
    }
}

// One EVP call over whole blocks, no padding.
Bytes OpenSsl(const Bytes& key, const Bytes& iv, const Bytes& in, int mode, bool encrypt) {
    // The unique_ptr frees the context on the throwing path as well.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    // EVP_CipherUpdate may write up to one block more than its input; the resize below cuts the
    // buffer to what was written.
    Bytes out(in.size() + 16);
    int n = 0, tail = 0;
    // The calls run in order and stop at the first that does not return 1. With padding left on,
    // encryption would add a block and the length would no longer match ours.
    if (EVP_CipherInit_ex(ctx.get(), Cipher(static_cast<int>(key.size()), mode), nullptr,
                          key.data(), iv.data(), encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), out.data(), &n, in.data(), static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail) != 1)
        throw std::runtime_error("EVP failed");
    out.resize(n + tail);
    return out;
}

TEST(OpenSslDifferential, BlockCipherAgreesInEveryModeAndKeyLength) {
    // A fixed seed gives the same inputs on each run, so a reported round can be repeated.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 300; ++round) {
        // Key length changes each round and mode every third, so nine rounds cover all pairs:
        // round 5 has a 32-byte key and mode 1.
        const int keyLength = 16 + 8 * (round % 3);
        const int mode = (round / 3) % 3;
        Bytes key(keyLength), iv(16), plain(16 * (1 + rng() % 40));
        for (auto* b : {&key, &iv, &plain})
            for (auto& x : *b) x = static_cast<unsigned char>(rng());

        CRijndael aes;
        aes.MakeKey(key.data(), iv.data(), keyLength, 16);
        Bytes ours(plain.size()), back(plain.size());
        aes.Encrypt(plain.data(), ours.data(), ours.size(), mode);
        const Bytes theirs = OpenSsl(key, iv, plain, mode, true);
        ASSERT_EQ(ToHex(ours), ToHex(theirs)) << "round " << round << " mode " << mode;
        aes.ResetChain();
        // Decrypting OpenSSL's output here and giving ours to OpenSSL below checks both directions
        // across the two implementations.
        aes.Decrypt(theirs.data(), back.data(), back.size(), mode);
        ASSERT_EQ(back, plain) << "round " << round;
        ASSERT_EQ(OpenSsl(key, iv, ours, mode, false), plain) << "round " << round;
    }
}

TEST(OpenSslDifferential, TextCipherIsUpperCaseHexOfCbcOverSpacePaddedText) {
    const char key[] = "7305918246053719";
    CAESEncrypt cipher;
    cipher.Initialize(key);
    // The range ends before the terminating zero of key. The zero block is the IV that the text
    // cipher's chain has to match.
    const Bytes keyBytes(key, key + 16), zero(16, 0);
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        std::string text(1 + rng() % CAESEncrypt::MAX_PLAIN, ' ');
        // The first 64 rounds override the random length with 1 to 64, which crosses four block
        // borders.
        if (round < 64) text.resize(round + 1);  // every length around the first blocks
        // Printable characters from space to '~'. A text may therefore end in spaces, which is why
        // the decryption below is compared untrimmed with padded.
        for (auto& c : text) c = static_cast<char>(' ' + rng() % 95);
        std::string padded = text;
        padded.resize((text.size() + 15) / 16 * 16, ' ');

        std::string expected = ToHex(
            OpenSsl(keyBytes, zero, Bytes(padded.begin(), padded.end()), CRijndael::CBC, true));
        std::transform(expected.begin(), expected.end(), expected.begin(), ::toupper);
        const std::string hex = cipher.Encrypt(text.c_str());
        ASSERT_EQ(hex, expected) << "length " << text.size();
        ASSERT_EQ(std::string(cipher.Decrypt(hex.c_str())), padded);
    }
}

}  // namespace
