#pragma once
// CredentialStore: the protected storage of the saved password and any other secret the
// application keeps between runs, by entry name.
//
// On the desktop the entries are files in the application's data folder, each sealed
// with AES-256-GCM under a device key file (FileCredentialStore). On a phone the same
// interface sits over the Android key store, reached through JNI: a non-exportable key
// made once with KeyGenerator.getInstance("AES", "AndroidKeyStore") and a
// KeyGenParameterSpec for encryption and decryption with GCM and no padding, then
// Cipher.getInstance("AES/GCM/NoPadding") to seal and open each entry, whose sealed
// bytes live in the application's private files folder (Context.getFilesDir()). The key
// material never leaves the key store there.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace store {

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // False when the entry could not be written (the old entry, if any, stays intact).
    virtual bool Save(const std::string& name, const std::string& value) = 0;
    // The value, or nullopt when the entry is absent or cannot be read back.
    virtual std::optional<std::string> Load(const std::string& name) = 0;
    // True when no entry of that name remains afterwards (an absent entry counts).
    virtual bool Delete(const std::string& name) = 0;
};

// The device's store, with its files in dataFolder (created with mode 0700 if missing).
// On the desktop: the encrypted file store, FileCredentialStore.
std::unique_ptr<CredentialStore> OpenDeviceCredentialStore(const std::filesystem::path& dataFolder);

}  // namespace store
