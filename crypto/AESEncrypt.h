#pragma once
// The text cipher of the wire format: a text padded with spaces to whole 16-byte blocks,
// AES-128 in CBC mode from an all-zero chain block restored before every call, written as
// upper-case hex. Returned texts live in the object until its next call; calls on one
// object must not overlap. Errors are thrown as pointers to constant texts.
#include "crypto/EncData.h"
#include "crypto/Rijndael.h"

class CAESEncrypt {
public:
    // Limits that keep every text inside the object's buffers.
    static constexpr std::size_t MAX_PLAIN = 992;  // bytes handed to Encrypt
    static constexpr std::size_t MAX_HEX = 4000;   // characters handed to Decrypt
    static constexpr std::size_t MAX_TRIM = 2002;  // bytes handed to TrimRight

    CAESEncrypt() = default;
    virtual ~CAESEncrypt();
    CAESEncrypt(const CAESEncrypt&) = delete;
    CAESEncrypt& operator=(const CAESEncrypt&) = delete;

    // Keys the cipher with the 16 characters of key and returns true. Throws "MakeKey
    // exception Empty key" for no key, "MakeKey exception Incorrect key length" for a key
    // of another length.
    bool Initialize(const char* key);
    // The hex cipher text of text. Throws "Encrypt exception 1" before Initialize,
    // "Encrypt exception 2" for an empty text, "Encrypt exception 3" beyond MAX_PLAIN;
    // the result buffer then keeps its text.
    const char* Encrypt(const char* text);
    // The plain text of hex, its padding spaces still on it. Throws "Decrypt exception 1"
    // before Initialize, "Decrypt exception 2" unless hex holds a whole number of blocks
    // (32 characters at least), "Decrypt exception 3" beyond MAX_HEX.
    const char* Decrypt(const char* hex);
    // text without its trailing spaces; text may be the result of a previous call.
    // Throws "TrimRight exception" beyond MAX_TRIM.
    const char* TrimRight(const char* text);
    // The number after the last separator of the plain text of hex (the whole text when
    // the separator does not occur), by decimal conversion saturated to the int range.
    // Throws as Decrypt; the result buffer is not touched.
    int GetEncryptInt(const char* hex, char separator);

private:
    // Decodes and decrypts hex into plain (MAX_HEX / 2 + 1 bytes), zero-terminated after
    // the n bytes it returns.
    std::size_t DecryptHex(const char* hex, unsigned char* plain);

    char m_szResult[2003] = {};
    CEncData m_encData;  // the input copy, the padded text and its length
    CRijndael m_aes;
};
