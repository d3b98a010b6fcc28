#include "platform/store/FileCredentialStore.h"

#include <limits.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/engine/resources/SharedFile.h"
#include "platform/log/PlatformLog.h"
#include "platform/store/DeviceKey.h"
#include "platform/store/EntrySeal.h"
#include "platform/store/FileIo.h"

namespace store {

namespace {

std::mutex& StoreMutex() {
    static std::mutex mutex;
    return mutex;
}

// The longest name whose entry file and temporary file are still valid file names.
constexpr size_t kMaxNameSize =
    NAME_MAX - FileCredentialStore::kEntrySuffix.size() - kTemporaryNameExtra;

// Null when name is acceptable as an entry name, otherwise what is wrong with it.
const char* NameProblem(const std::string& name) {
    if (name.empty()) return "empty";
    if (name.size() > kMaxNameSize) return "too long";
    if (name.find_first_of("/\\") != std::string::npos) return "path separator";
    if (name.find("..") != std::string::npos) return "\"..\"";
    for (const unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return "control character";
    return nullptr;
}

// A refused name may hold anything; the log gets a bounded, printable rendering.
std::string Printable(const std::string& name) {
    std::string out = name.substr(0, 64);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

bool AcceptName(const std::string& name) {
    const char* problem = NameProblem(name);
    if (problem)
        PlatformLog("credential store: refused entry name \"%s\" (%s)", Printable(name).c_str(),
                    problem);
    return !problem;
}

// Every writer of the folder, in any process, holds its lock from reading the device key
// to the rename of the entry, so two first saves agree on one key and any temporary
// found meanwhile is a dead writer's.
std::string LockFile(const std::filesystem::path& folder) {
    return (folder / FileCredentialStore::kLockFile).string();
}

std::filesystem::path EntryFile(const std::filesystem::path& folder, const std::string& name) {
    return folder / (name + std::string(FileCredentialStore::kEntrySuffix));
}

// Empty on success, otherwise why the entry could not be written.
std::string Write(const std::filesystem::path& folder, const std::string& name,
                  const std::string& value) {
    if (value.size() > FileCredentialStore::kMaxValueSize) return "value too large";
    if (const auto error = MakePrivateFolder(folder)) return error.message();
    const engine::FileLock lock(LockFile(folder));
    if (!lock.Held()) return "cannot lock: " + std::string(std::strerror(errno));
    const auto keyFile = folder / FileCredentialStore::kKeyFile;
    const auto entryFile = EntryFile(folder, name);
    RemoveLeftovers(keyFile);
    RemoveLeftovers(entryFile);
    std::string problem;
    const auto key = DeviceKey::Open(keyFile, true, problem);
    if (!key) return "device key: " + problem;
    const auto sealed = SealEntry(*key, name, value);
    if (!sealed) return "cipher failed";
    if (const auto error = WriteFileDurably(entryFile, *sealed, Replace::kYes))
        return error.message();
    return {};
}

}  // namespace

FileCredentialStore::FileCredentialStore(std::filesystem::path folder)
    : m_folder(std::move(folder)) {
    if (const auto error = MakePrivateFolder(m_folder))
        PlatformLog("credential store: cannot create folder %s (%s)", m_folder.c_str(),
                    error.message().c_str());
}

bool FileCredentialStore::Save(const std::string& name, const std::string& value) {
    if (!AcceptName(name)) return false;
    std::lock_guard lock(StoreMutex());
    if (const auto problem = Write(m_folder, name, value); !problem.empty()) {
        PlatformLog("credential store: cannot write entry \"%s\" (%s)", name.c_str(),
                    problem.c_str());
        return false;
    }
    m_setReported.erase(name);
    return true;
}

std::optional<std::string> FileCredentialStore::Load(const std::string& name) {
    if (!AcceptName(name)) return std::nullopt;
    std::lock_guard lock(StoreMutex());
    std::string sealed;
    struct stat info {};
    if (const auto error = ReadRegularFile(EntryFile(m_folder, name),
                                           kMaxValueSize + kSealedOverhead, sealed, info)) {
        if (error != std::errc::no_such_file_or_directory)
            ReportUnreadable(name, ReadProblem(error));
        return std::nullopt;
    }
    std::string problem;
    const auto key = DeviceKey::Open(m_folder / kKeyFile, false, problem);
    if (!key) {
        ReportUnreadable(name, "device key: " + problem);
        return std::nullopt;
    }
    auto value = OpenEntry(*key, name, sealed);
    if (!value) {
        ReportUnreadable(name, "damaged, or sealed under another key or name");
        return std::nullopt;
    }
    m_setReported.erase(name);
    return value;
}

bool FileCredentialStore::Delete(const std::string& name) {
    if (!AcceptName(name)) return false;
    std::lock_guard lock(StoreMutex());
    const engine::FileLock folderLock(LockFile(m_folder));
    std::string problem;
    if (!folderLock.Held()) {
        problem = "cannot lock: " + std::string(std::strerror(errno));
    } else {
        const auto file = EntryFile(m_folder, name);
        // A temporary file left by a crashed writer holds a value the caller wants gone too.
        RemoveLeftovers(file);
        if (const auto error = RemoveDurably(file)) problem = error.message();
    }
    if (!problem.empty()) {
        PlatformLog("credential store: cannot delete entry \"%s\" (%s)", name.c_str(),
                    problem.c_str());
        return false;
    }
    m_setReported.erase(name);
    return true;
}

void FileCredentialStore::ReportUnreadable(const std::string& name, const std::string& why) {
    if (m_setReported.insert(name).second)
        PlatformLog("credential store: entry \"%s\" cannot be read back (%s); taken as absent",
                    name.c_str(), why.c_str());
}

}  // namespace store
