/*
 * Builds the cipher's lookup tables at compile time and runs the rounds on them. Logarithm tables
 * give the field multiplication; the substitution boxes come from them, and the 32-bit round
 * tables, which merge substitution and column mixing into one lookup per byte, come from both.
 * MakeKey has to run first: it expands the key into one schedule for encryption and a reversed,
 * transformed one for decryption. Encrypt and Decrypt then walk over whole blocks, taking the
 * unrolled 16-byte path or the generic one by block length. In CBC and CFB they carry m_nChain
 * from call to call until ResetChain.
 */
#include "crypto/Rijndael.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "util/SecureZero.h"

namespace {

using Table8 = std::array<unsigned char, 256>;
using Table32 = std::array<std::uint32_t, 256>;
using IntTable = std::array<int, 256>;

// Multiplication by 02 in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr int XTime(int x) {
    // For 0x80 the shift gives 0x100; bit 8 is set, so the XOR with 0x11B brings it back into a
    // byte as 0x1B.
    x <<= 1;
    return (x & 0x100) ? x ^ 0x11B : x;
}

// Successive powers of 03, which run through every nonzero field element. Entry 255 repeats entry
// 0, the value 1, and MakeS relies on it when it looks up the inverse of 1 at index 255 - 0.
constexpr IntTable MakeAlog() {
    IntTable alog{};
    int x = 1;
    for (int i = 0; i < 256; ++i) {
        alog[i] = x;
        x ^= XTime(x);  // times 03
    }
    return alog;
}

constexpr IntTable kAlog = MakeAlog();

constexpr IntTable MakeLog() {
    IntTable log{};
    // Stops before 255, where the powers start again, so the logarithm of 1 stays 0. Entry 0 is
    // just the initial value, as zero has no logarithm; Mul and MakeS therefore test for zero
    // first.
    for (int i = 0; i < 255; ++i) log[kAlog[i]] = i;
    return log;
}

constexpr IntTable kLog = MakeLog();

// Multiplies by adding logarithms modulo 255, the number of nonzero elements. For 2 times 3 the
// logarithms are 25 and 1, and entry 26 of kAlog is 6.
constexpr int Mul(int a, int b) {
    return (a && b) ? kAlog[(kLog[a] + kLog[b]) % 255] : 0;
}

constexpr Table8 MakeS() {
    Table8 s{};
    for (int x = 0; x < 256; ++x) {
        // The exponents log x and 255 - log x add up to 255, and 03 to that power is 1, so this is
        // the inverse. Zero has none and maps to itself.
        const unsigned char inv = static_cast<unsigned char>(x ? kAlog[255 - kLog[x]] : 0);
        // The affine step of the S-box. For x = 0 every rotation is zero and only the constant
        // 0x63 remains.
        s[x] = static_cast<unsigned char>(inv ^ std::rotl(inv, 1) ^ std::rotl(inv, 2) ^
                                          std::rotl(inv, 3) ^ std::rotl(inv, 4) ^ 0x63);
    }
    return s;
}

constexpr Table8 kS = MakeS();

constexpr Table8 MakeSi() {
    Table8 si{};
    // Fills every slot exactly once because kS is a permutation of the byte values.
    for (int x = 0; x < 256; ++x) si[kS[x]] = static_cast<unsigned char>(x);
    return si;
}

constexpr Table8 kSi = MakeSi();

// Packs the first byte into the top bits, the order in which Load reads, Store writes and B0 to B3
// take bytes out again.
constexpr std::uint32_t Word(int a, int b, int c, int d) {
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
           static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(d);
}

// The forward round table: MixColumns of the substituted byte.
constexpr Table32 MakeT(int rotation) {
    Table32 t{};
    for (int x = 0; x < 256; ++x) {
        const int s = kS[x];
        // The rotation moves the same column down by one row per 8 bits, so each of the four
        // tables serves one row of the state. For x = 0, s is 0x63, and the entry is 0xC66363A5
        // unrotated and 0xA5C66363 rotated by 8.
        t[x] = std::rotr(Word(Mul(2, s), s, s, Mul(3, s)), rotation);
    }
    return t;
}

// InvMixColumns of one byte, after the inverse substitution when substitute is set.
constexpr Table32 MakeInv(int rotation, bool substitute) {
    Table32 t{};
    for (int x = 0; x < 256; ++x) {
        // The decryption rounds undo substitution and mixing in one lookup. MakeKey needs the
        // mixing alone for its round keys, so the sm_U tables leave the byte as it is.
        const int v = substitute ? kSi[x] : x;
        t[x] = std::rotr(Word(Mul(0x0E, v), Mul(0x09, v), Mul(0x0D, v), Mul(0x0B, v)), rotation);
    }
    return t;
}

// The largest demand comes from a 16-byte key with a 32-byte block: 120 words are expanded, and
// the last use, at word 116, reads index 116 / 4 - 1 = 28.
constexpr std::array<unsigned char, 30> MakeRcon() {
    std::array<unsigned char, 30> rcon{};
    int r = 1;
    for (auto& c : rcon) {
        c = static_cast<unsigned char>(r);
        r = XTime(r);
    }
    return rcon;
}

// Known entries, checked at compile time so that a slip in the field arithmetic is likely to stop
// the build.
static_assert(kS[0x00] == 0x63 && kS[0x53] == 0xED && kSi[0x63] == 0x00);
static_assert(MakeRcon()[8] == 0x1B && MakeRcon()[9] == 0x36);

// As long as the largest block, because MakeKey copies a whole block length from the chain it is
// given.
constexpr unsigned char kZeroChain[32] = {};

// Works byte by byte, so neither the byte order of the machine nor the alignment of p matters.
inline std::uint32_t Load(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

inline void Store(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline std::uint32_t B0(std::uint32_t w) {
    return w >> 24;
}
inline std::uint32_t B1(std::uint32_t w) {
    return (w >> 16) & 0xFF;
}
inline std::uint32_t B2(std::uint32_t w) {
    return (w >> 8) & 0xFF;
}
inline std::uint32_t B3(std::uint32_t w) {
    return w & 0xFF;
}

// Row of sm_shifts for a block length of 16, 24 or 32 bytes.
inline int ShiftRow(int blockSize) {
    return (blockSize - 16) / 8;
}

}  // namespace

// With constinit the tables are filled before any code runs, so even static initialisers in other
// files can use them.
constinit const std::array<unsigned char, 256> CRijndael::sm_S = kS;
constinit const std::array<unsigned char, 256> CRijndael::sm_Si = kSi;
constinit const std::array<std::uint32_t, 256> CRijndael::sm_T1 = MakeT(0);
constinit const std::array<std::uint32_t, 256> CRijndael::sm_T2 = MakeT(8);
constinit const std::array<std::uint32_t, 256> CRijndael::sm_T3 = MakeT(16);
constinit const std::array<std::uint32_t, 256> CRijndael::sm_T4 = MakeT(24);
constinit const std::array<std::uint32_t, 256> CRijndael::sm_T5 = MakeInv(0, true);
constinit const std::array<std::uint32_t, 256> CRijndael::sm_T6 = MakeInv(8, true);
constinit const std::array<std::uint32_t, 256> CRijndael::sm_T7 = MakeInv(16, true);
constinit const std::array<std::uint32_t, 256> CRijndael::sm_T8 = MakeInv(24, true);
constinit const std::array<std::uint32_t, 256> CRijndael::sm_U1 = MakeInv(0, false);
constinit const std::array<std::uint32_t, 256> CRijndael::sm_U2 = MakeInv(8, false);
constinit const std::array<std::uint32_t, 256> CRijndael::sm_U3 = MakeInv(16, false);
constinit const std::array<std::uint32_t, 256> CRijndael::sm_U4 = MakeInv(24, false);
constinit const std::array<unsigned char, 30> CRijndael::sm_rcon = MakeRcon();
constinit const std::array<int, 256> CRijndael::sm_alog = kAlog;
constinit const std::array<int, 256> CRijndael::sm_log = kLog;
constinit const unsigned char* const CRijndael::sm_chain0 = kZeroChain;

CRijndael::~CRijndael() {
    SecureZero(m_nKe, sizeof m_nKe);
    SecureZero(m_nKd, sizeof m_nKd);
    // The window still holds the last expanded key words, and m_nA holds cipher states left by the
    // generic path.
    SecureZero(m_nTk, sizeof m_nTk);
    SecureZero(m_nA, sizeof m_nA);
}

void CRijndael::MakeKey(const unsigned char* key, const unsigned char* chain, int keylength,
                        int blockSize) {
    if (key == nullptr) throw "MakeKey exception Empty key";
    if (keylength != 16 && keylength != 24 && keylength != 32)
        throw "MakeKey exception Incorrect key length";
    if (blockSize != 16 && blockSize != 24 && blockSize != 32)
        throw "MakeKey exception Incorrect block length";

    m_nKeyLength = keylength;
    m_nBlockSize = blockSize;
    // Clearing the full 32 bytes first gives the zero chain for a null argument and leaves no
    // bytes of an earlier, longer block behind.
    std::memset(m_nChain0, 0, sizeof m_nChain0);
    if (chain != nullptr) std::memcpy(m_nChain0, chain, blockSize);
    std::memcpy(m_nChain, m_nChain0, sizeof m_nChain);

    const int kc = keylength / 4;
    const int bc = blockSize / 4;
    // The longer of key and block decides: 16 and 16 bytes give 4 + 6 = 10 rounds, and a 32-byte
    // key or block gives 14, the last row the schedules have.
    m_nRounds = std::max(kc, bc) + 6;
    std::memset(m_nKe, 0, sizeof m_nKe);
    std::memset(m_nKd, 0, sizeof m_nKd);

    // m_nTk is a window of the last kc expanded words: slot i % kc holds word i - kc
    // until word i replaces it.
    for (int i = 0; i < kc; ++i) m_nTk[i] = Load(key + 4 * i);
    // One round key goes in before the first round and one in each round: 10 rounds of 4 columns
    // need 11 * 4 = 44 words.
    const int total = (m_nRounds + 1) * bc;
    for (int i = 0; i < total; ++i) {
        if (i >= kc) {
            std::uint32_t temp = m_nTk[(i - 1) % kc];
            if (i % kc == 0) {
                // Taking the bytes from B1 onwards rotates the word while it is substituted, and
                // the round constant goes into the top byte. With kc = 4, word 4 uses sm_rcon[0]
                // and word 8 uses sm_rcon[1].
                temp = Word(sm_S[B1(temp)], sm_S[B2(temp)], sm_S[B3(temp)], sm_S[B0(temp)]) ^
                       static_cast<std::uint32_t>(sm_rcon[i / kc - 1]) << 24;
            } else if (kc > 6 && i % kc == 4) {
                // Only a 32-byte key (kc = 8) gets this extra substitution, without rotation or
                // constant, at words 12, 20, 28 and so on.
                temp = Word(sm_S[B0(temp)], sm_S[B1(temp)], sm_S[B2(temp)], sm_S[B3(temp)]);
            }
            m_nTk[i % kc] ^= temp;
        }
        const std::uint32_t w = m_nTk[i % kc];
        m_nKe[i / bc][i % bc] = w;
        // Decryption uses the round keys from last to first: with 10 rounds and 4 columns, words
        // 40 to 43 land in row 0.
        m_nKd[m_nRounds - i / bc][i % bc] = w;
    }

    // The equivalent inverse cipher applies InvMixColumns to the inner round keys.
    for (int r = 1; r < m_nRounds; ++r) {
        for (int j = 0; j < bc; ++j) {
            const std::uint32_t w = m_nKd[r][j];
            // The first and last rows are left out because they are XORed into the state outside
            // the rounds that mix columns.
            m_nKd[r][j] = sm_U1[B0(w)] ^ sm_U2[B1(w)] ^ sm_U3[B2(w)] ^ sm_U4[B3(w)];
        }
    }
    m_bKeyInit = true;
}

// Starts a new message. Without it, CBC or CFB would go on from the last cipher block of the
// previous call.
void CRijndael::ResetChain() {
    std::memcpy(m_nChain, m_nChain0, sizeof m_nChain);
}

// Each new column takes its four bytes from four successive columns, a0 to a3 for t0, which does
// the row shift without moving data. The whole input is loaded before the first Store, so one
// block may be encrypted in place.
void CRijndael::Encrypt16(const unsigned char* in, unsigned char* result) const {
    const std::uint32_t* T1 = sm_T1.data();
    const std::uint32_t* T2 = sm_T2.data();
    const std::uint32_t* T3 = sm_T3.data();
    const std::uint32_t* T4 = sm_T4.data();
    const std::uint32_t* k = m_nKe[0];
    std::uint32_t a0 = Load(in) ^ k[0], a1 = Load(in + 4) ^ k[1];
    std::uint32_t a2 = Load(in + 8) ^ k[2], a3 = Load(in + 12) ^ k[3];
    for (int r = 1; r < m_nRounds; ++r) {
        k = m_nKe[r];
        const std::uint32_t t0 = T1[B0(a0)] ^ T2[B1(a1)] ^ T3[B2(a2)] ^ T4[B3(a3)] ^ k[0];
        const std::uint32_t t1 = T1[B0(a1)] ^ T2[B1(a2)] ^ T3[B2(a3)] ^ T4[B3(a0)] ^ k[1];
        const std::uint32_t t2 = T1[B0(a2)] ^ T2[B1(a3)] ^ T3[B2(a0)] ^ T4[B3(a1)] ^ k[2];
        const std::uint32_t t3 = T1[B0(a3)] ^ T2[B1(a0)] ^ T3[B2(a1)] ^ T4[B3(a2)] ^ k[3];
        // Assigned together at the end, since each new column reads bytes of all four old ones.
        a0 = t0, a1 = t1, a2 = t2, a3 = t3;
    }
    k = m_nKe[m_nRounds];
    const unsigned char* S = sm_S.data();
    // The last round has no column mixing, so it uses the plain S-box instead of the round tables.
    Store(result + 0, Word(S[B0(a0)], S[B1(a1)], S[B2(a2)], S[B3(a3)]) ^ k[0]);
    Store(result + 4, Word(S[B0(a1)], S[B1(a2)], S[B2(a3)], S[B3(a0)]) ^ k[1]);
    Store(result + 8, Word(S[B0(a2)], S[B1(a3)], S[B2(a0)], S[B3(a1)]) ^ k[2]);
    Store(result + 12, Word(S[B0(a3)], S[B1(a0)], S[B2(a1)], S[B3(a2)]) ^ k[3]);
}

// Mirrors Encrypt16 with the inverse tables and takes the columns backwards, a0, a3, a2, a1 for
// t0, to undo the row shift. The steps can keep the order of encryption only because MakeKey has
// transformed the inner rows of m_nKd.
void CRijndael::Decrypt16(const unsigned char* in, unsigned char* result) const {
    const std::uint32_t* T5 = sm_T5.data();
    const std::uint32_t* T6 = sm_T6.data();
    const std::uint32_t* T7 = sm_T7.data();
    const std::uint32_t* T8 = sm_T8.data();
    const std::uint32_t* k = m_nKd[0];
    std::uint32_t a0 = Load(in) ^ k[0], a1 = Load(in + 4) ^ k[1];
    std::uint32_t a2 = Load(in + 8) ^ k[2], a3 = Load(in + 12) ^ k[3];
    for (int r = 1; r < m_nRounds; ++r) {
        k = m_nKd[r];
        const std::uint32_t t0 = T5[B0(a0)] ^ T6[B1(a3)] ^ T7[B2(a2)] ^ T8[B3(a1)] ^ k[0];
        const std::uint32_t t1 = T5[B0(a1)] ^ T6[B1(a0)] ^ T7[B2(a3)] ^ T8[B3(a2)] ^ k[1];
        const std::uint32_t t2 = T5[B0(a2)] ^ T6[B1(a1)] ^ T7[B2(a0)] ^ T8[B3(a3)] ^ k[2];
        const std::uint32_t t3 = T5[B0(a3)] ^ T6[B1(a2)] ^ T7[B2(a1)] ^ T8[B3(a0)] ^ k[3];
        a0 = t0, a1 = t1, a2 = t2, a3 = t3;
    }
    k = m_nKd[m_nRounds];
    const unsigned char* Si = sm_Si.data();
    Store(result + 0, Word(Si[B0(a0)], Si[B1(a3)], Si[B2(a2)], Si[B3(a1)]) ^ k[0]);
    Store(result + 4, Word(Si[B0(a1)], Si[B1(a0)], Si[B2(a3)], Si[B3(a2)]) ^ k[1]);
    Store(result + 8, Word(Si[B0(a2)], Si[B1(a1)], Si[B2(a0)], Si[B3(a3)]) ^ k[2]);
    Store(result + 12, Word(Si[B0(a3)], Si[B1(a2)], Si[B2(a1)], Si[B3(a0)]) ^ k[3]);
}

// The same rounds for any block length, with row offsets from sm_shifts instead of fixed columns.
// A 32-byte block has offsets 1, 3 and 4, so column 6 takes its bytes from columns 6, 7, 1 and 2.
void CRijndael::EncryptAny(const unsigned char* in, unsigned char* result) {
    const int bc = m_nBlockSize / 4;
    const int(&shift)[4][2] = sm_shifts[ShiftRow(m_nBlockSize)];
    const int s1 = shift[1][0], s2 = shift[2][0], s3 = shift[3][0];
    std::uint32_t* t = m_nA[0];
    std::uint32_t* a = m_nA[1];
    for (int i = 0; i < bc; ++i) t[i] = Load(in + 4 * i) ^ m_nKe[0][i];
    for (int r = 1; r < m_nRounds; ++r) {
        for (int i = 0; i < bc; ++i) {
            a[i] = sm_T1[B0(t[i])] ^ sm_T2[B1(t[(i + s1) % bc])] ^ sm_T3[B2(t[(i + s2) % bc])] ^
                   sm_T4[B3(t[(i + s3) % bc])] ^ m_nKe[r][i];
        }
        // Swaps pointers, not words, so t names the newest state both for the next round and for
        // the final one.
        std::swap(a, t);
    }
    for (int i = 0; i < bc; ++i) {
        const std::uint32_t w = Word(sm_S[B0(t[i])], sm_S[B1(t[(i + s1) % bc])],
                                     sm_S[B2(t[(i + s2) % bc])], sm_S[B3(t[(i + s3) % bc])]);
        Store(result + 4 * i, w ^ m_nKe[m_nRounds][i]);
    }
}

void CRijndael::DecryptAny(const unsigned char* in, unsigned char* result) {
    const int bc = m_nBlockSize / 4;
    const int(&shift)[4][2] = sm_shifts[ShiftRow(m_nBlockSize)];
    // For rows 1 to 3 the two offsets add up to the column count, so decryption completes the
    // circle: row 1 of a 24-byte block moves by 1 and then by 5, together 6.
    const int s1 = shift[1][1], s2 = shift[2][1], s3 = shift[3][1];
    std::uint32_t* t = m_nA[0];
    std::uint32_t* a = m_nA[1];
    for (int i = 0; i < bc; ++i) t[i] = Load(in + 4 * i) ^ m_nKd[0][i];
    for (int r = 1; r < m_nRounds; ++r) {
        for (int i = 0; i < bc; ++i) {
            a[i] = sm_T5[B0(t[i])] ^ sm_T6[B1(t[(i + s1) % bc])] ^ sm_T7[B2(t[(i + s2) % bc])] ^
                   sm_T8[B3(t[(i + s3) % bc])] ^ m_nKd[r][i];
        }
        std::swap(a, t);
    }
    for (int i = 0; i < bc; ++i) {
        const std::uint32_t w = Word(sm_Si[B0(t[i])], sm_Si[B1(t[(i + s1) % bc])],
                                     sm_Si[B2(t[(i + s2) % bc])], sm_Si[B3(t[(i + s3) % bc])]);
        Store(result + 4 * i, w ^ m_nKd[m_nRounds][i]);
    }
}

// Has no key check of its own; Encrypt and Decrypt make it once before their loops.
void CRijndael::EncryptOne(const unsigned char* in, unsigned char* result) {
    if (m_nBlockSize == 16)
        Encrypt16(in, result);
    else
        EncryptAny(in, result);
}

void CRijndael::DecryptOne(const unsigned char* in, unsigned char* result) {
    if (m_nBlockSize == 16)
        Decrypt16(in, result);
    else
        DecryptAny(in, result);
}

void CRijndael::DefEncryptBlock(const unsigned char* in, unsigned char* result) const {
    // Encrypt16 handles four columns only, so a longer block would be cut short.
    if (!m_bKeyInit || m_nBlockSize != 16) throw "DefEncryptBlock exception error";
    Encrypt16(in, result);
}

void CRijndael::DefDecryptBlock(const unsigned char* in, unsigned char* result) const {
    if (!m_bKeyInit || m_nBlockSize != 16) throw "DefDecryptBlock exception";
    Decrypt16(in, result);
}

void CRijndael::EncryptBlock(const unsigned char* in, unsigned char* result) {
    if (!m_bKeyInit) throw "EncryptBlock exception";
    if (m_nBlockSize == 16) return DefEncryptBlock(in, result);
    EncryptAny(in, result);
}

void CRijndael::DecryptBlock(const unsigned char* in, unsigned char* result) {
    if (!m_bKeyInit) throw "DecryptBlock exception";
    if (m_nBlockSize == 16) return DefDecryptBlock(in, result);
    DecryptAny(in, result);
}

void CRijndael::Encrypt(const unsigned char* in, unsigned char* result, std::uint64_t n, int mode) {
    if (!m_bKeyInit) throw "Encrypt exception 1";
    // Has to follow the key check: an unkeyed object has block length 0, and the remainder would
    // divide by zero.
    if (n == 0 || n % m_nBlockSize != 0) throw "Encrypt exception 2";
    const int bs = m_nBlockSize;
    for (std::uint64_t done = 0; done < n; done += bs, in += bs, result += bs) {
        if (mode == CBC) {
            // CBC mixes the plain text into the previous cipher block before encryption, and the
            // new cipher block becomes the next chain.
            for (int j = 0; j < bs; ++j) m_nChain[j] ^= in[j];
            EncryptOne(m_nChain, result);
            std::memcpy(m_nChain, result, bs);
        } else if (mode == CFB) {
            // CFB encrypts the chain into a key stream first and then XORs the plain text over it
            // in result.
            EncryptOne(m_nChain, result);
            for (int j = 0; j < bs; ++j) result[j] ^= in[j];
            std::memcpy(m_nChain, result, bs);
        } else {
            EncryptOne(in, result);
        }
    }
}

void CRijndael::Decrypt(const unsigned char* in, unsigned char* result, std::uint64_t n, int mode) {
    if (!m_bKeyInit) throw "Decrypt exception 1";
    if (n == 0 || n % m_nBlockSize != 0) throw "Decrypt exception 2";
    const int bs = m_nBlockSize;
    for (std::uint64_t done = 0; done < n; done += bs, in += bs, result += bs) {
        if (mode == CBC) {
            DecryptOne(in, result);
            for (int j = 0; j < bs; ++j) result[j] ^= m_nChain[j];
            // Reads the cipher block again after result has been written. If both were the same
            // area, plain text would enter the chain and spoil the next block.
            std::memcpy(m_nChain, in, bs);
        } else if (mode == CFB) {
            // CFB runs the cipher forwards here too, because both directions need the same key
            // stream. The chain again takes the cipher text, which is now the input.
            EncryptOne(m_nChain, result);
            for (int j = 0; j < bs; ++j) result[j] ^= in[j];
            std::memcpy(m_nChain, in, bs);
        } else {
            DecryptOne(in, result);
        }
    }
}
