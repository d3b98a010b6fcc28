/*
 * Compares CRijndael with the FIPS 197 examples, with a textbook implementation and with its own
 * results when the work is split up. MakeKey sets the key, the block length and the starting
 * chain; Encrypt and Decrypt move the chain on in CBC and CFB, and ResetChain takes it back to the
 * start. The tests therefore reset between directions, or leave the reset out to see the chain
 * carry. The refusal tests check the exact thrown text and also that the key, the chain or the
 * output stayed as it was. The last test recomputes the constant tables from field arithmetic.
 */
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "Bytes.h"
#include "TextbookRijndael.h"
#include "crypto/Rijndael.h"

namespace {

// The lengths in bytes valid for the key and, independently, for the block, which gives nine
// pairs.
constexpr int kLengths[] = {16, 24, 32};

Bytes Random(std::mt19937& rng, std::size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<unsigned char>(rng());
    return b;
}

// Works on its own copy of a, so the caller's block is unchanged; b must be at least as long as a.
Bytes Xor(Bytes a, const Bytes& b) {
    for (std::size_t i = 0; i < a.size(); ++i) a[i] ^= b[i];
    return a;
}

// Counts in blocks, not bytes: block 1 of size 16 is bytes 16 to 31. The data must reach to the
// end of that block.
Bytes Slice(const Bytes& b, std::size_t block, std::size_t size) {
    return Bytes(b.begin() + block * size, b.begin() + (block + 1) * size);
}

CRijndael Keyed(const Bytes& key, int blockSize, const unsigned char* chain = nullptr) {
    CRijndael aes;
    aes.MakeKey(key.data(), chain, static_cast<int>(key.size()), blockSize);
    return aes;
}

TEST(Rijndael, ReproducesTheFips197Examples) {
    struct Case {
        const char *name, *key, *plain, *cipher;
    } cases[] = {
        {"B", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
         "3925841d02dc09fbdc118597196a0b32"},
        {"C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"C.2", "000102030405060708090a0b0c0d0e0f1011121314151617",
         "00112233445566778899aabbccddeeff", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"C.3", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const Case& c : cases) {
        CRijndael aes = Keyed(FromHex(c.key), 16);
        const Bytes plain = FromHex(c.plain), cipher = FromHex(c.cipher);
        Bytes out(16);
        aes.EncryptBlock(plain.data(), out.data());
        EXPECT_EQ(ToHex(out), c.cipher) << c.name;
        aes.DecryptBlock(cipher.data(), out.data());
        EXPECT_EQ(ToHex(out), c.plain) << c.name;
        // DefEncryptBlock and DefDecryptBlock are separate paths for 16-byte blocks, so they have
        // to give the same answers as the general ones.
        aes.DefEncryptBlock(plain.data(), out.data());
        EXPECT_EQ(ToHex(out), c.cipher) << c.name;
        aes.DefDecryptBlock(cipher.data(), out.data());
        EXPECT_EQ(ToHex(out), c.plain) << c.name;
    }
}

// Every key and block length, block by block and chained, against the table-free reference.
TEST(Rijndael, MatchesTheTextbookCipherForAllNineLengths) {
    std::mt19937 rng(9);
    for (int keyLength : kLengths) {
        for (int blockSize : kLengths) {
            SCOPED_TRACE(testing::Message() << "key " << keyLength << ", block " << blockSize);
            const Bytes key = Random(rng, keyLength), iv = Random(rng, blockSize);
            const Bytes plain = Random(rng, 3 * blockSize);
            auto E = [&](const Bytes& b) { return TextbookRijndael::Encrypt(key, b); };
            // The expected texts are built by the definitions of the modes: CBC encrypts the plain
            // block xored with the chain, CFB xors the plain block with the encrypted chain. In
            // both, the resulting cipher block is the next chain, starting from iv.
            Bytes ecb, cbc, cfb, chainCbc = iv, chainCfb = iv;
            for (std::size_t i = 0; i < 3; ++i) {
                const Bytes p = Slice(plain, i, blockSize);
                const Bytes e = E(p);
                ecb.insert(ecb.end(), e.begin(), e.end());
                chainCbc = E(Xor(p, chainCbc));
                cbc.insert(cbc.end(), chainCbc.begin(), chainCbc.end());
                chainCfb = Xor(E(chainCfb), p);
                cfb.insert(cfb.end(), chainCfb.begin(), chainCfb.end());
            }

            CRijndael aes = Keyed(key, blockSize, iv.data());
            Bytes out(plain.size()), back(plain.size());
            aes.EncryptBlock(plain.data(), out.data());
            // EncryptBlock handles a single block, so only the first of the three is compared.
            EXPECT_EQ(ToHex(Slice(out, 0, blockSize)), ToHex(Slice(ecb, 0, blockSize)));
            const struct {
                int mode;
                const Bytes& expected;
            } modes[] = {{CRijndael::ECB, ecb}, {CRijndael::CBC, cbc}, {CRijndael::CFB, cfb}};
            for (const auto& m : modes) {
                // The previous mode left its last cipher block in the chain, while the expected
                // texts start from iv.
                aes.ResetChain();
                aes.Encrypt(plain.data(), out.data(), out.size(), m.mode);
                EXPECT_EQ(ToHex(out), ToHex(m.expected)) << "mode " << m.mode;
                aes.ResetChain();
                aes.Decrypt(out.data(), back.data(), back.size(), m.mode);
                EXPECT_EQ(ToHex(back), ToHex(plain)) << "mode " << m.mode;
            }
            aes.DecryptBlock(ecb.data(), back.data());
            EXPECT_EQ(ToHex(Slice(back, 0, blockSize)), ToHex(Slice(plain, 0, blockSize)));
        }
    }
}

TEST(Rijndael, MakeKeyRefusesBadArgumentsAndKeepsThePreviousKey) {
    const Bytes key(32, 0x11);
    struct Case {
        const unsigned char* key;
        int keyLength, blockSize;
        const char* text;
    } cases[] = {
        {key.data(), 20, 16, "MakeKey exception Incorrect key length"},
        {key.data(), 0, 16, "MakeKey exception Incorrect key length"},
        {key.data(), 16, 8, "MakeKey exception Incorrect block length"},
        {key.data(), 20, 8, "MakeKey exception Incorrect key length"},
        {nullptr, 16, 16, "MakeKey exception Empty key"},
        {nullptr, 20, 8, "MakeKey exception Empty key"},
    };
    const Bytes plain(16, 0x22);
    CRijndael aes = Keyed(Bytes(16, 0x33), 16);
    Bytes before(16), after(16);
    // This cipher block stands for the old key; getting it again after each refusal shows that
    // MakeKey checks its arguments before it replaces any key state.
    aes.EncryptBlock(plain.data(), before.data());
    for (const Case& c : cases) {
        EXPECT_EQ(ThrownText([&] { aes.MakeKey(c.key, nullptr, c.keyLength, c.blockSize); }),
                  c.text);
        aes.EncryptBlock(plain.data(), after.data());
        EXPECT_EQ(after, before) << c.text;
    }
    // The same refusal on an object without a key: the accepted key length must not leave it half
    // keyed.
    CRijndael fresh;
    EXPECT_EQ(ThrownText([&] { fresh.MakeKey(key.data(), nullptr, 16, 12); }),
              "MakeKey exception Incorrect block length");
    EXPECT_EQ(ThrownText([&] { fresh.EncryptBlock(plain.data(), after.data()); }),
              "EncryptBlock exception")
        << "a failed MakeKey does not key the object";
}

TEST(Rijndael, UnkeyedObjectRefusesEveryOperation) {
    CRijndael aes;
    unsigned char in[32] = {}, out[32];
    struct Case {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[&] { aes.EncryptBlock(in, out); }, "EncryptBlock exception"},
        {[&] { aes.DecryptBlock(in, out); }, "DecryptBlock exception"},
        {[&] { aes.DefEncryptBlock(in, out); }, "DefEncryptBlock exception error"},
        {[&] { aes.DefDecryptBlock(in, out); }, "DefDecryptBlock exception"},
        {[&] { aes.Encrypt(in, out, 16, CRijndael::CBC); }, "Encrypt exception 1"},
        {[&] { aes.Encrypt(in, out, 0, CRijndael::ECB); }, "Encrypt exception 1"},
        {[&] { aes.Decrypt(in, out, 16, CRijndael::CBC); }, "Decrypt exception 1"},
    };
    for (const Case& c : cases) {
        std::fill(std::begin(out), std::end(out), 0xAA);
        EXPECT_EQ(ThrownText(c.call), c.text);
        // All 32 marker bytes still present means that the refused call wrote no output.
        EXPECT_EQ(std::count(std::begin(out), std::end(out), 0xAA), 32) << c.text;
    }
}

TEST(Rijndael, RefusesLengthsThatAreNotWholeBlocksWithoutTouchingOutputOrChain) {
    const Bytes key(16, 0x44), plain(64, 0x55);
    struct Case {
        int blockSize;
        // Lengths are measured against the object's own block: 16 bytes are half a block of 32,
        // and 32 bytes are a block and a third of 24. Zero is refused as well.
        std::uint64_t n;
    } cases[] = {{16, 0}, {16, 24}, {16, 15}, {32, 16}, {24, 32}};
    for (const Case& c : cases) {
        for (int mode : {CRijndael::ECB, CRijndael::CBC, CRijndael::CFB}) {
            CRijndael aes = Keyed(key, c.blockSize);
            Bytes out(64, 0xAA), reference(64), first(64);
            // Moves the chain one block on before the refusals, so a call that reset or advanced
            // it would show up below.
            aes.Encrypt(plain.data(), first.data(), c.blockSize, mode);
            EXPECT_EQ(ThrownText([&] { aes.Encrypt(plain.data(), out.data(), c.n, mode); }),
                      "Encrypt exception 2");
            EXPECT_EQ(ThrownText([&] { aes.Decrypt(plain.data(), out.data(), c.n, mode); }),
                      "Decrypt exception 2");
            EXPECT_EQ(std::count(out.begin(), out.end(), 0xAA), 64);
            // The chain still continues from the first call.
            CRijndael twin = Keyed(key, c.blockSize);
            // The twin encrypts both blocks in one call without any refusal. Its second block must
            // equal the one aes makes after the refused calls.
            twin.Encrypt(plain.data(), reference.data(), 2 * c.blockSize, mode);
            aes.Encrypt(plain.data() + c.blockSize, out.data(), c.blockSize, mode);
            EXPECT_TRUE(
                std::equal(out.begin(), out.begin() + c.blockSize, reference.begin() + c.blockSize))
                << "block " << c.blockSize << " n " << c.n << " mode " << mode;
        }
    }
}

TEST(Rijndael, FastBlockPathsRefuseOtherBlockLengths) {
    unsigned char in[32] = {}, out[32];
    // These objects do have a key, so the refusal comes from the block length alone, though the
    // texts are those of an unkeyed object.
    for (int blockSize : {24, 32}) {
        CRijndael aes = Keyed(Bytes(16, 1), blockSize);
        EXPECT_EQ(ThrownText([&] { aes.DefEncryptBlock(in, out); }),
                  "DefEncryptBlock exception error");
        EXPECT_EQ(ThrownText([&] { aes.DefDecryptBlock(in, out); }), "DefDecryptBlock exception");
    }
}

TEST(Rijndael, EveryModeOtherThanCbcAndCfbIsEcb) {
    // The nonzero chain makes chaining visible: a mode that used it would give something other
    // than ecb.
    CRijndael aes = Keyed(Bytes(16, 7), 16, Bytes(16, 9).data());
    Bytes plain(32, 0x5A), ecb(32), other(32);
    aes.Encrypt(plain.data(), ecb.data(), 32, 0);
    // Under CBC or CFB the second block would depend on the first, so equal halves show that mode
    // 0 does not chain.
    EXPECT_EQ(Slice(ecb, 0, 16), Slice(ecb, 1, 16)) << "equal blocks, equal cipher blocks";
    for (int mode : {7, -1, 3}) {
        aes.Encrypt(plain.data(), other.data(), 32, mode);
        EXPECT_EQ(other, ecb) << mode;
    }
}

TEST(Rijndael, ChainCarriesFromOneCallToTheNext) {
    std::mt19937 rng(32);
    const Bytes key = Random(rng, 16), iv = Random(rng, 16), plain = Random(rng, 32);
    for (int mode : {CRijndael::CBC, CRijndael::CFB}) {
        // Two objects with the same key and chain: one takes 32 bytes at once, the other the same
        // bytes in two calls.
        CRijndael whole = Keyed(key, 16, iv.data()), parts = Keyed(key, 16, iv.data());
        Bytes one(32), two(32), back(32);
        whole.Encrypt(plain.data(), one.data(), 32, mode);
        parts.Encrypt(plain.data(), two.data(), 16, mode);
        parts.Encrypt(plain.data() + 16, two.data() + 16, 16, mode);
        EXPECT_EQ(one, two) << mode;
        // After encrypting, the chain of parts holds the last cipher block, and decryption has to
        // begin with iv.
        parts.ResetChain();
        parts.Decrypt(one.data(), back.data(), 16, mode);
        parts.Decrypt(one.data() + 16, back.data() + 16, 16, mode);
        EXPECT_EQ(back, plain) << mode;
        // Without restoring, the chain is the last cipher block, not the initial one.
        whole.Encrypt(plain.data(), two.data(), 16, mode);
        EXPECT_NE(Slice(two, 0, 16), Slice(one, 0, 16)) << mode;
    }
}

TEST(Rijndael, ConstantTablesHoldTheirDefinitions) {
    using T = TextbookRijndael;
    for (int x = 0; x < 256; ++x) {
        const auto b = static_cast<unsigned char>(x);
        // si comes from the table under test; the second assertion below makes it the true inverse
        // by requiring sm_S[si] to be x.
        const unsigned char s = T::Sub(b), si = CRijndael::sm_Si[x];
        ASSERT_EQ(CRijndael::sm_S[x], s) << x;
        ASSERT_EQ(CRijndael::sm_S[si], x) << x;
        // From the top byte down: s times 2, s, s, s times 3 in the AES field. For x = 0, s is
        // 0x63 and the entry is 0xC66363A5.
        const std::uint32_t t1 =
            std::uint32_t(T::Mul(s, 2)) << 24 | s << 16 | s << 8 | T::Mul(s, 3);
        // The factors 14, 9, 13 and 11 of the inverse column mix, applied to the inverse S-box
        // value.
        const std::uint32_t t5 = std::uint32_t(T::Mul(si, 14)) << 24 | T::Mul(si, 9) << 16 |
                                 T::Mul(si, 13) << 8 | T::Mul(si, 11);
        // The same factors on the byte itself, without an S-box: x = 1 gives 0x0E090D0B.
        const std::uint32_t u1 = std::uint32_t(T::Mul(b, 14)) << 24 | T::Mul(b, 9) << 16 |
                                 T::Mul(b, 13) << 8 | T::Mul(b, 11);
        const std::array<std::uint32_t, 256>* rotated[3][4] = {
            {&CRijndael::sm_T1, &CRijndael::sm_T2, &CRijndael::sm_T3, &CRijndael::sm_T4},
            {&CRijndael::sm_T5, &CRijndael::sm_T6, &CRijndael::sm_T7, &CRijndael::sm_T8},
            {&CRijndael::sm_U1, &CRijndael::sm_U2, &CRijndael::sm_U3, &CRijndael::sm_U4}};
        const std::uint32_t base[3] = {t1, t5, u1};
        // The other three tables of a row are the first one rotated right by 1, 2 and 3 bytes, so
        // 0xC66363A5 becomes 0xA5C66363 in sm_T2.
        for (int t = 0; t < 3; ++t)
            for (int r = 0; r < 4; ++r) ASSERT_EQ((*rotated[t][r])[x], std::rotr(base[t], 8 * r));
    }
    // Powers of 3 run through all 255 nonzero bytes before repeating: 1, 3, 5, 15 and so on.
    unsigned char power = 1;
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(CRijndael::sm_alog[i], power) << i;
        // At i = 255 the power is 1 again, whose logarithm is already 0, so the inverse check
        // leaves that index out.
        if (i < 255) {
            EXPECT_EQ(CRijndael::sm_log[power], i) << i;
        }
        power = T::Mul(power, 3);
    }
    EXPECT_EQ(CRijndael::sm_alog[255], 1);
    // Zero is no power of 3 and has no logarithm; the table just holds 0 there, so a
    // multiplication by logarithms has to treat zero separately.
    EXPECT_EQ(CRijndael::sm_log[0], 0);
    unsigned char r = 1;
    // Doubling in the field: the values run 1, 2, 4 up to 0x80 at index 7, then wrap to 0x1B and
    // 0x36.
    for (int i = 0; i < 30; ++i, r = T::Mul(r, 2)) EXPECT_EQ(CRijndael::sm_rcon[i], r) << i;
    EXPECT_EQ(CRijndael::sm_rcon[9], 0x36);
    // b selects blocks of 4, 6 or 8 columns. The two shifts of a row must add up to a full turn,
    // such as 1 and 3 for four columns; row 0 is not shifted and is left out.
    for (int b = 0; b < 3; ++b)
        for (int row = 1; row < 4; ++row)
            EXPECT_EQ(CRijndael::sm_shifts[b][row][0] + CRijndael::sm_shifts[b][row][1], 4 + 2 * b)
                << "decryption undoes encryption's shift";
    // 32 bytes, enough for the largest block length.
    EXPECT_EQ(std::count(CRijndael::sm_chain0, CRijndael::sm_chain0 + 32, 0), 32);
}

}  // namespace
