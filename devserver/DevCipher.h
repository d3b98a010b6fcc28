#pragma once
// The development server's own cipher for the wire's text form (spaces to whole 16-byte
// blocks, AES-128-CBC from a zero chain block, upper-case hex), built on OpenSSL so that it
// cross-checks the client's cipher instead of sharing it.
#include <string>

class CDevCipher {
public:
    // strKey must hold exactly 16 bytes.
    explicit CDevCipher(const std::string& strKey);
    ~CDevCipher();
    CDevCipher(const CDevCipher&) = delete;
    CDevCipher& operator=(const CDevCipher&) = delete;

    // Empty for an empty text.
    std::string EncryptHex(const std::string& strPlain) const;
    // Strict reading: upper-case hex pairs only, whole blocks, at least one. The plain text
    // keeps its padding and ends at its first zero byte.
    bool DecryptHex(const std::string& strHex, std::string& strPlain) const;

private:
    unsigned char m_key[16];
};
