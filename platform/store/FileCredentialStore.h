#pragma once
// FileCredentialStore: the desktop credential store. Each entry is one file in the data
// folder, "<name>.cred", sealed with AES-256-GCM under the device key in "device.key"
// (see DeviceKey for what happens to a key file that looks wrong). Every write goes
// through a temporary file of its own, synced and renamed, so a crash leaves the old entry
// intact, and every writer of the folder, in this process or another, holds the lock file
// "credentials.lock" meanwhile, so two instances on one folder never mix their writes.
//
// An entry that is tampered with, truncated, or sealed under another key or name reads
// as absent and is logged once by name; values never reach a log. Names may not reach
// outside the folder: empty names, separators, "..", control characters and names too
// long for a file name are refused. Safe from any thread.
#include <filesystem>
#include <set>
#include <string_view>

#include "platform/store/CredentialStore.h"

namespace store {

class FileCredentialStore : public CredentialStore {
public:
    static constexpr std::string_view kKeyFile = "device.key";
    // Held by every writer of the folder, in any process.
    static constexpr std::string_view kLockFile = "credentials.lock";
    static constexpr std::string_view kEntrySuffix = ".cred";
    // Larger values are refused; a larger entry file reads as damaged.
    static constexpr size_t kMaxValueSize = 1 << 20;

    explicit FileCredentialStore(std::filesystem::path folder);

    bool Save(const std::string& name, const std::string& value) override;
    std::optional<std::string> Load(const std::string& name) override;
    bool Delete(const std::string& name) override;

private:
    // Logs the first failure to read an entry back; a readable or rewritten entry resets it.
    void ReportUnreadable(const std::string& name, const std::string& why);

    const std::filesystem::path m_folder;
    // Names whose damage is already in the log.
    std::set<std::string> m_setReported;
};

}  // namespace store
