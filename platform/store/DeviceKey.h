#pragma once
// DeviceKey: the random 256-bit key that seals every credential entry of the desktop
// store, kept in its own file of mode 0600 in the data folder.
//
// A key file that exists but is not exactly 32 bytes, has a mode wider than 0600,
// belongs to another user or is not a regular file (a symbolic link, say) is refused,
// never replaced: replacing it would orphan every entry sealed under it, and a key that
// others could read protects nothing. The store then fails until the file is fixed or removed.
// The one exception is an empty key file of the right owner and mode: it can seal nothing,
// so a save replaces it.
#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace store {

class DeviceKey {
public:
    static constexpr size_t kSize = 32;

    // The key of file; when the file is missing (or empty) and create is set, a new random
    // key is written first (two racing creators end up with the same key; the credential
    // store creates keys only under its writers' lock). Null when the file
    // is missing (and create is not set), refused or unreadable; problem then says why.
    static std::unique_ptr<DeviceKey> Open(const std::filesystem::path& file, bool create,
                                           std::string& problem);

    ~DeviceKey();
    DeviceKey(const DeviceKey&) = delete;
    DeviceKey& operator=(const DeviceKey&) = delete;

    const unsigned char* Data() const { return m_bytes.data(); }

private:
    DeviceKey() = default;

    std::array<unsigned char, kSize> m_bytes{};
};

}  // namespace store
