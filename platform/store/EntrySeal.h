#pragma once
// Sealing of one credential entry with AES-256-GCM (OpenSSL EVP). The sealed form is
// "TCE1", a fresh 12-byte nonce, the cipher text and the 16-byte tag. The format mark
// and the entry name are authenticated with it, so an entry file copied or renamed
// under another name, or any changed byte, fails to open.
#include <optional>
#include <string>

#include "platform/store/DeviceKey.h"

namespace store {

// The bytes a sealed entry has beyond its value.
inline constexpr size_t kSealedOverhead = 4 + 12 + 16;

// The sealed bytes, or nullopt when the cipher or the random source failed.
std::optional<std::string> SealEntry(const DeviceKey& key, const std::string& name,
                                     const std::string& value);

// The value, or nullopt when sealed is not an entry of that name under that key.
std::optional<std::string> OpenEntry(const DeviceKey& key, const std::string& name,
                                     const std::string& sealed);

}  // namespace store
