#pragma once
// A credential store over a data folder that does not exist yet, in a temporary folder,
// with the log captured, and its files within reach as an attacker or a crash would have them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/store/CredentialStore.h"
#include "platform/store/FileCredentialStore.h"
#include "tests/engine/TempFolder.h"
#include "tests/support/FileText.h"
#include "tests/support/LogCapture.h"

class StoreFixture : public ::testing::Test {
protected:
    std::filesystem::path Data() const { return m_temp.Path() / "data"; }
    std::filesystem::path KeyFile() const { return Data() / store::FileCredentialStore::kKeyFile; }
    std::filesystem::path EntryFile(const std::string& name) const {
        return Data() / (name + std::string(store::FileCredentialStore::kEntrySuffix));
    }

    static void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    static unsigned Mode(const std::filesystem::path& file) {
        struct stat info {};
        return ::lstat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    TempFolder m_temp;
    LogCapture m_log;
    std::unique_ptr<store::CredentialStore> m_store = store::OpenDeviceCredentialStore(Data());
};
