#include "platform/store/DeviceKey.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cstring>

#include "platform/log/PlatformLog.h"
#include "platform/store/FileIo.h"

namespace store {

namespace {

// Holds key bytes read from or written to disk, wiped when it goes.
struct WipedText {
    std::string text;
    ~WipedText() { OPENSSL_cleanse(text.data(), text.size()); }
};

// Empty when the file's status and size make it an acceptable key file.
std::string Refusal(const struct stat& info, size_t size) {
    if (info.st_uid != ::geteuid()) return "owned by another user";
    if ((info.st_mode & 0177) != 0) return "mode wider than 0600";
    if (size != DeviceKey::kSize) return "not " + std::to_string(DeviceKey::kSize) + " bytes";
    return {};
}

// The key is whole before its name appears (a synced temporary linked into place), so no
// reader or later start sees a partial key, and link() lets exactly one creator win.
std::error_code CreateKeyFile(const std::filesystem::path& file, Replace replace) {
    WipedText fresh{std::string(DeviceKey::kSize, '\0')};
    if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.text.data()),
                   static_cast<int>(fresh.text.size())) != 1)
        return std::make_error_code(std::errc::resource_unavailable_try_again);
    const auto error = WriteFileDurably(file, fresh.text, replace);
    // Another creator won the race: its key is the one to use.
    return error == std::errc::file_exists ? std::error_code() : error;
}

// An empty key file of ours is what an interrupted first save of earlier versions left:
// nothing can have been sealed under it, so replacing it orphans no entry.
bool LeftEmpty(std::error_code error, const struct stat& info, const std::string& read) {
    return !error && read.empty() && Refusal(info, DeviceKey::kSize).empty();
}

}  // namespace

std::unique_ptr<DeviceKey> DeviceKey::Open(const std::filesystem::path& file, bool create,
                                           std::string& problem) {
    WipedText read;
    struct stat info {};
    // One byte more than a key, so a longer file shows as too long.
    auto error = ReadRegularFile(file, kSize + 1, read.text, info);
    const bool missing = error == std::errc::no_such_file_or_directory;
    if (create && (missing || LeftEmpty(error, info, read.text))) {
        if (!missing) PlatformLog("credential store: empty device key file replaced");
        error = CreateKeyFile(file, missing ? Replace::kNo : Replace::kYes);
        if (!error) error = ReadRegularFile(file, kSize + 1, read.text, info);
    }
    if (error) {
        problem = ReadProblem(error);
        return nullptr;
    }
    problem = Refusal(info, read.text.size());
    if (!problem.empty()) return nullptr;
    std::unique_ptr<DeviceKey> key(new DeviceKey);
    std::memcpy(key->m_bytes.data(), read.text.data(), kSize);
    return key;
}

DeviceKey::~DeviceKey() {
    OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
}

}  // namespace store
