#include "devserver/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kIterations = 10000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

std::string ToHex(const std::vector<unsigned char>& vtBytes) {
    std::string strHex;
    char sz[3];
    for (unsigned char b : vtBytes) {
        std::snprintf(sz, sizeof(sz), "%02x", b);
        strHex += sz;
    }
    return strHex;
}

bool FromHex(const std::string& strHex, std::vector<unsigned char>& vtBytes) {
    if (strHex.size() % 2 != 0) return false;
    vtBytes.clear();
    for (size_t i = 0; i < strHex.size(); i += 2) {
        char* pEnd = nullptr;
        const std::string strPair = strHex.substr(i, 2);
        const long n = std::strtol(strPair.c_str(), &pEnd, 16);
        if (*pEnd != '\0') return false;
        vtBytes.push_back(static_cast<unsigned char>(n));
    }
    return true;
}

bool Derive(const std::string& strPassword, const std::vector<unsigned char>& vtSalt,
            int nIterations, size_t nBytes, std::vector<unsigned char>& vtOut) {
    vtOut.assign(nBytes, 0);
    return PKCS5_PBKDF2_HMAC(strPassword.data(), static_cast<int>(strPassword.size()),
                             vtSalt.data(), static_cast<int>(vtSalt.size()), nIterations,
                             EVP_sha256(), static_cast<int>(nBytes), vtOut.data()) == 1;
}

}  // namespace

std::string HashPassword(const std::string& strPassword) {
    std::vector<unsigned char> vtSalt(kSaltBytes);
    std::vector<unsigned char> vtHash;
    if (RAND_bytes(vtSalt.data(), static_cast<int>(vtSalt.size())) != 1 ||
        !Derive(strPassword, vtSalt, kIterations, kHashBytes, vtHash))
        return {};
    return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" + ToHex(vtSalt) + "$" +
           ToHex(vtHash);
}

bool CheckPassword(const std::string& strPassword, const std::string& strHash) {
    const std::string strPrefix = "pbkdf2-sha256$";
    if (strHash.compare(0, strPrefix.size(), strPrefix) != 0) return false;
    const size_t nSep1 = strHash.find('$', strPrefix.size());
    const size_t nSep2 = nSep1 == std::string::npos ? nSep1 : strHash.find('$', nSep1 + 1);
    if (nSep2 == std::string::npos) return false;
    const int nIterations =
        std::atoi(strHash.substr(strPrefix.size(), nSep1 - strPrefix.size()).c_str());
    std::vector<unsigned char> vtSalt;
    std::vector<unsigned char> vtExpected;
    std::vector<unsigned char> vtActual;
    if (nIterations <= 0 || !FromHex(strHash.substr(nSep1 + 1, nSep2 - nSep1 - 1), vtSalt) ||
        !FromHex(strHash.substr(nSep2 + 1), vtExpected) || vtExpected.empty() ||
        !Derive(strPassword, vtSalt, nIterations, vtExpected.size(), vtActual))
        return false;
    return CRYPTO_memcmp(vtActual.data(), vtExpected.data(), vtExpected.size()) == 0;
}
