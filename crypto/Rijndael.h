#pragma once
// Rijndael block cipher with 16-, 24- and 32-byte keys and blocks (AES for the 16-byte
// block), table-driven, chaining whole blocks in ECB, CBC or full-block CFB. Errors are
// thrown as pointers to constant texts; every check runs before any output is written.
// One object serves one thread at a time.
#include <array>
#include <cstdint>

class CRijndael {
public:
    enum { ECB = 0, CBC = 1, CFB = 2 };

    CRijndael() = default;
    virtual ~CRijndael();

    // Keys the object; chain holds the initial chain block (block-length bytes, null for
    // zeros). Throws "MakeKey exception Empty key", "MakeKey exception Incorrect key
    // length" or "MakeKey exception Incorrect block length" (lengths other than 16, 24,
    // 32), checked in that order; a failed call leaves the previous state as it was.
    void MakeKey(const unsigned char* key, const unsigned char* chain, int keylength = 16,
                 int blockSize = 16);

    // Restores the current chain block from the initial one.
    void ResetChain();

    // One block of the keyed length. Unkeyed: "EncryptBlock exception", "DecryptBlock
    // exception".
    void EncryptBlock(const unsigned char* in, unsigned char* result);
    void DecryptBlock(const unsigned char* in, unsigned char* result);
    // The 16-byte paths. Unkeyed or keyed with another block length: "DefEncryptBlock
    // exception error", "DefDecryptBlock exception".
    void DefEncryptBlock(const unsigned char* in, unsigned char* result) const;
    void DefDecryptBlock(const unsigned char* in, unsigned char* result) const;

    // n bytes, a multiple of the block length; mode CBC, CFB, anything else ECB; in and
    // result are distinct areas. The chain block carries over to the next call. Unkeyed:
    // "Encrypt exception 1", "Decrypt exception 1"; n zero or not whole blocks: "Encrypt
    // exception 2", "Decrypt exception 2".
    void Encrypt(const unsigned char* in, unsigned char* result, std::uint64_t n, int mode = ECB);
    void Decrypt(const unsigned char* in, unsigned char* result, std::uint64_t n, int mode = ECB);

    // Constant tables, computed at compile time.
    static const std::array<unsigned char, 256> sm_S;
    static const std::array<unsigned char, 256> sm_Si;
    static const std::array<std::uint32_t, 256> sm_T1, sm_T2, sm_T3, sm_T4;
    static const std::array<std::uint32_t, 256> sm_T5, sm_T6, sm_T7, sm_T8;
    static const std::array<std::uint32_t, 256> sm_U1, sm_U2, sm_U3, sm_U4;
    static const std::array<unsigned char, 30> sm_rcon;
    // [block length 16, 24, 32][row][encryption offset, decryption offset]
    static constexpr int sm_shifts[3][4][2] = {
        {{0, 0}, {1, 3}, {2, 2}, {3, 1}},
        {{0, 0}, {1, 5}, {2, 4}, {3, 3}},
        {{0, 0}, {1, 7}, {3, 5}, {4, 4}},
    };
    static const std::array<int, 256> sm_alog;
    static const std::array<int, 256> sm_log;
    static const unsigned char* const sm_chain0;

private:
    static constexpr int MAX_BLOCK_SIZE = 32, MAX_ROUNDS = 14, MAX_KC = 8, MAX_BC = 8;

    void EncryptAny(const unsigned char* in, unsigned char* result);
    void DecryptAny(const unsigned char* in, unsigned char* result);
    void Encrypt16(const unsigned char* in, unsigned char* result) const;
    void Decrypt16(const unsigned char* in, unsigned char* result) const;
    void EncryptOne(const unsigned char* in, unsigned char* result);
    void DecryptOne(const unsigned char* in, unsigned char* result);

    bool m_bKeyInit = false;
    std::uint32_t m_nKe[MAX_ROUNDS + 1][MAX_BC] = {};
    std::uint32_t m_nKd[MAX_ROUNDS + 1][MAX_BC] = {};
    int m_nKeyLength = 0;
    int m_nBlockSize = 0;
    int m_nRounds = 0;
    unsigned char m_nChain0[MAX_BLOCK_SIZE] = {};
    unsigned char m_nChain[MAX_BLOCK_SIZE] = {};
    std::uint32_t m_nTk[MAX_KC] = {};
    std::uint32_t m_nA[2][MAX_BC] = {};
};
