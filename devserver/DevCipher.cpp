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
bool RunCipher(const unsigned char* pKey, bool bEncrypt, const unsigned char* pIn, size_t nLen,
               unsigned char* pOut) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    const unsigned char iv[kBlock] = {};
    int nOut = 0;
    int nFinal = 0;
    return ctx &&
           EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, pKey, iv, bEncrypt ? 1 : 0) ==
               1 &&
           EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
           EVP_CipherUpdate(ctx.get(), pOut, &nOut, pIn, static_cast<int>(nLen)) == 1 &&
           EVP_CipherFinal_ex(ctx.get(), pOut + nOut, &nFinal) == 1 &&
           static_cast<size_t>(nOut + nFinal) == nLen;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

CDevCipher::CDevCipher(const std::string& strKey) {
    if (strKey.size() != sizeof(m_key)) throw std::invalid_argument("cipher key must be 16 bytes");
    std::memcpy(m_key, strKey.data(), sizeof(m_key));
}

CDevCipher::~CDevCipher() {
    OPENSSL_cleanse(m_key, sizeof(m_key));
}

std::string CDevCipher::EncryptHex(const std::string& strPlain) const {
    if (strPlain.empty()) return {};
    std::string strPadded = strPlain;
    strPadded.append((kBlock - strPadded.size() % kBlock) % kBlock, ' ');
    std::vector<unsigned char> vtOut(strPadded.size());
    if (!RunCipher(m_key, true, reinterpret_cast<const unsigned char*>(strPadded.data()),
                   strPadded.size(), vtOut.data()))
        return {};
    static const char sm_digits[] = "0123456789ABCDEF";
    std::string strHex;
    strHex.reserve(vtOut.size() * 2);
    for (unsigned char b : vtOut) {
        strHex += sm_digits[b >> 4];
        strHex += sm_digits[b & 0x0F];
    }
    return strHex;
}

bool CDevCipher::DecryptHex(const std::string& strHex, std::string& strPlain) const {
    if (strHex.empty() || strHex.size() % (2 * kBlock) != 0) return false;
    std::vector<unsigned char> vtIn(strHex.size() / 2);
    for (size_t i = 0; i < vtIn.size(); ++i) {
        const int nHigh = HexDigit(strHex[2 * i]);
        const int nLow = HexDigit(strHex[2 * i + 1]);
        if (nHigh < 0 || nLow < 0) return false;
        vtIn[i] = static_cast<unsigned char>(nHigh * 16 + nLow);
    }
    std::vector<unsigned char> vtOut(vtIn.size());
    if (!RunCipher(m_key, false, vtIn.data(), vtIn.size(), vtOut.data())) return false;
    const auto* pText = reinterpret_cast<const char*>(vtOut.data());
    strPlain.assign(pText, strnlen(pText, vtOut.size()));
    return true;
}
