#pragma once
// The development server's own cipher for the wire's text form (spaces to whole 16-byte
// blocks, AES-128-CBC from a zero chain block, upper-case hex), built on OpenSSL so that it
// cross-checks the client's cipher instead of sharing it.
#include <string>

class DevCipher {
public:
    // `key` must hold exactly 16 bytes.
    explicit DevCipher(const std::string& key);
    ~DevCipher();
    DevCipher(const DevCipher&) = delete;
    DevCipher& operator=(const DevCipher&) = delete;

    // Empty for an empty text.
    std::string EncryptHex(const std::string& plain) const;
    // Strict reading: upper-case hex pairs only, whole blocks, at least one. The plain text
    // keeps its padding and ends at its first zero byte.
    bool DecryptHex(const std::string& hex, std::string& plain) const;

private:
    unsigned char m_key[16];
};
