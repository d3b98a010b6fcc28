/*
 * Seals one credential value into a self-contained byte string and opens it again with
 * AES-256-GCM. Sealing lays out mark, nonce, cipher text and tag in one buffer and lets the cipher
 * write straight into it; opening walks the same layout backwards from the total size. Both
 * directions feed the mark and the entry name through one helper, so they authenticate the same
 * data. No state is kept between calls, and each failure comes back as nullopt.
 */
#include "platform/store/EntrySeal.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>
#include <string_view>

namespace store {

namespace {

constexpr std::string_view kMark = "TCE1";
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

const unsigned char* Bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}
unsigned char* Bytes(std::string& text) {
    return reinterpret_cast<unsigned char*>(text.data());
}

// The associated data: the format mark and the name the entry is stored under.
bool Authenticate(EVP_CIPHER_CTX* context, const std::string& name, bool encrypt) {
    // Both functions share one signature, so a single pointer serves either direction.
    const auto update = encrypt ? EVP_EncryptUpdate : EVP_DecryptUpdate;
    int length = 0;
    // A null output pointer makes the bytes associated data: authenticated but not encrypted. The
    // order, mark then name, is part of the format.
    return update(context, nullptr, &length, Bytes(kMark), static_cast<int>(kMark.size())) == 1 &&
           update(context, nullptr, &length, Bytes(name), static_cast<int>(name.size())) == 1;
}

}  // namespace

std::optional<std::string> SealEntry(const DeviceKey& key, const std::string& name,
                                     const std::string& value) {
    // OpenSSL takes int lengths, so this bound keeps the casts below from overflowing.
    if (value.size() > INT_MAX - kSealedOverhead || name.size() > INT_MAX) return std::nullopt;
    std::string sealed(kSealedOverhead + value.size(), '\0');
    sealed.replace(0, kMark.size(), kMark);
    // For a 3-byte value the buffer has 35 bytes: mark at 0, nonce at 4, cipher text at 16, tag at
    // 19.
    unsigned char* nonce = Bytes(sealed) + kMark.size();
    unsigned char* text = nonce + kNonceSize;
    unsigned char* tag = text + value.size();
    Context context(EVP_CIPHER_CTX_new());
    int length = 0, last = 0;
    // The nonce must be random for each call, because GCM breaks down when one repeats under the
    // same key.
    if (!context || RAND_bytes(nonce, kNonceSize) != 1 ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.Data(), nonce) != 1 ||
        !Authenticate(context.get(), name, true) ||
        EVP_EncryptUpdate(context.get(), text, &length, Bytes(value),
                          static_cast<int>(value.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), text + length, &last) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) != 1)
        return std::nullopt;
    return sealed;
}

std::optional<std::string> OpenEntry(const DeviceKey& key, const std::string& name,
                                     const std::string& sealed) {
    static_assert(kSealedOverhead == kMark.size() + kNonceSize + kTagSize);
    // The size test comes first; without it the subtraction for textSize could wrap.
    if (sealed.size() < kSealedOverhead || sealed.size() > INT_MAX || name.size() > INT_MAX ||
        std::string_view(sealed).substr(0, kMark.size()) != kMark)
        return std::nullopt;
    const unsigned char* nonce = Bytes(sealed) + kMark.size();
    const unsigned char* text = nonce + kNonceSize;
    const int textSize = static_cast<int>(sealed.size() - kSealedOverhead);
    // The tag control takes a non-const pointer but only reads it.
    auto* tag = const_cast<unsigned char*>(text + textSize);
    std::string value(static_cast<size_t>(textSize), '\0');
    Context context(EVP_CIPHER_CTX_new());
    int length = 0, last = 0;
    // DecryptUpdate releases plain text before it is verified. Only DecryptFinal checks the tag,
    // so the tag must be set before it.
    const bool opened =
        context &&
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.Data(), nonce) == 1 &&
        Authenticate(context.get(), name, false) &&
        EVP_DecryptUpdate(context.get(), Bytes(value), &length, text, textSize) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
        EVP_DecryptFinal_ex(context.get(), Bytes(value) + length, &last) == 1;
    if (!opened) {
        // Unauthenticated plain text must not linger in freed memory either.
        OPENSSL_cleanse(value.data(), value.size());
        return std::nullopt;
    }
    return value;
}

}  // namespace store
