/*
 * Makes and checks password hashes that describe themselves. HashPassword draws a random salt,
 * derives a key with PBKDF2 and writes iteration count, salt and key into one text. CheckPassword
 * parses such a text, derives again with the stored salt, count and length, and compares the
 * results.
 */
#include "devserver/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Used for new hashes only; changing it leaves stored ones valid, because each carries its own
// count.
constexpr int kIterations = 10000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

std::string ToHex(const std::vector<unsigned char>& bytes) {
    std::string hex;
    char pair[3];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof(pair), "%02x", b);
        hex += pair;
    }
    return hex;
}

bool FromHex(const std::string& hex, std::vector<unsigned char>& bytes) {
    if (hex.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = hex.substr(i, 2);
        const long n = std::strtol(pair.c_str(), &end, 16);
        if (*end != '\0') return false;
        bytes.push_back(static_cast<unsigned char>(n));
    }
    return true;
}

bool Derive(const std::string& password, const std::vector<unsigned char>& salt, int iterations,
            size_t bytes, std::vector<unsigned char>& out) {
    out.assign(bytes, 0);
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                             static_cast<int>(salt.size()), iterations, EVP_sha256(),
                             static_cast<int>(bytes), out.data()) == 1;
}

}  // namespace

std::string HashPassword(const std::string& password) {
    std::vector<unsigned char> salt(kSaltBytes);
    std::vector<unsigned char> hash;
    // On failure the result is an empty text, which lacks the prefix, so CheckPassword refuses
    // every password for it.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
        !Derive(password, salt, kIterations, kHashBytes, hash))
        return {};
    return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" + ToHex(salt) + "$" + ToHex(hash);
}

bool CheckPassword(const std::string& password, const std::string& hash) {
    const std::string prefix = "pbkdf2-sha256$";
    if (hash.compare(0, prefix.size(), prefix) != 0) return false;
    const size_t sep1 = hash.find('$', prefix.size());
    const size_t sep2 = sep1 == std::string::npos ? sep1 : hash.find('$', sep1 + 1);
    if (sep2 == std::string::npos) return false;
    // Text without a leading number gives 0, which the next check refuses.
    const int iterations = std::atoi(hash.substr(prefix.size(), sep1 - prefix.size()).c_str());
    std::vector<unsigned char> salt;
    std::vector<unsigned char> expected;
    std::vector<unsigned char> actual;
    // FromHex turns an empty text into zero bytes and reports success, so an empty hash must be
    // refused here: comparing zero bytes would match any password.
    if (iterations <= 0 || !FromHex(hash.substr(sep1 + 1, sep2 - sep1 - 1), salt) ||
        !FromHex(hash.substr(sep2 + 1), expected) || expected.empty() ||
        !Derive(password, salt, iterations, expected.size(), actual))
        return false;
    // Takes the same time wherever the first difference lies. Both buffers have expected.size()
    // bytes, as Derive was asked for that length.
    return CRYPTO_memcmp(actual.data(), expected.data(), expected.size()) == 0;
}
