/*
 * Turns text into upper-case hex of its AES-128-CBC encryption and back, under a 16-byte key
 * copied at construction and wiped at destruction. Both directions share RunCipher, which adds no
 * padding, so EncryptHex fills up with spaces and DecryptHex insists on whole blocks.
 */
#include "devserver/DevCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr size_t kBlock = 16;

// Runs one AES-128-CBC pass without padding from a zero chain block.
bool RunCipher(const unsigned char* key, bool encrypt, const unsigned char* in, size_t len,
               unsigned char* out) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    const unsigned char iv[kBlock] = {};
    int written = 0;
    int tail = 0;
    // Each step runs only if the one before succeeded, and padding can be switched off only once
    // the cipher is set. Without padding the output is as long as the input, so len must be a
    // multiple of 16 and out must hold len bytes.
    return ctx &&
           EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) ==
               1 &&
           EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
           EVP_CipherUpdate(ctx.get(), out, &written, in, static_cast<int>(len)) == 1 &&
           EVP_CipherFinal_ex(ctx.get(), out + written, &tail) == 1 &&
           static_cast<size_t>(written + tail) == len;
}

// Lower-case digits give -1 too, so DecryptHex refuses them.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

DevCipher::DevCipher(const std::string& key) {
    if (key.size() != sizeof(m_key)) throw std::invalid_argument("cipher key must be 16 bytes");
    std::memcpy(m_key, key.data(), sizeof(m_key));
}

DevCipher::~DevCipher() {
    // Unlike a plain memset, this is not optimized away on a dying object.
    OPENSSL_cleanse(m_key, sizeof(m_key));
}

// Empty input gives an empty result, and so does a cipher failure.
std::string DevCipher::EncryptHex(const std::string& plain) const {
    if (plain.empty()) return {};
    std::string padded = plain;
    // 5 bytes get 11 spaces; 16 bytes get none, thanks to the outer remainder.
    padded.append((kBlock - padded.size() % kBlock) % kBlock, ' ');
    std::vector<unsigned char> out(padded.size());
    if (!RunCipher(m_key, true, reinterpret_cast<const unsigned char*>(padded.data()),
                   padded.size(), out.data()))
        return {};
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(out.size() * 2);
    for (unsigned char b : out) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    return hex;
}

bool DevCipher::DecryptHex(const std::string& hex, std::string& plain) const {
    // One block is 32 hex digits.
    if (hex.empty() || hex.size() % (2 * kBlock) != 0) return false;
    std::vector<unsigned char> in(hex.size() / 2);
    for (size_t i = 0; i < in.size(); ++i) {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        in[i] = static_cast<unsigned char>(high * 16 + low);
    }
    std::vector<unsigned char> out(in.size());
    if (!RunCipher(m_key, false, in.data(), in.size(), out.data())) return false;
    const auto* text = reinterpret_cast<const char*>(out.data());
    // Ends at the first zero byte, or at the buffer's end if there is none. Filling spaces stay:
    // "hello" comes back with 11 of them.
    plain.assign(text, strnlen(text, out.size()));
    return true;
}
