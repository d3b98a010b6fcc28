#include <gtest/gtest.h>

#include <functional>

#include "platform/store/DeviceKey.h"
#include "tests/store/StoreFixture.h"

namespace {

using DeviceKeyTest = StoreFixture;

// A key file that looks wrong is refused and kept as it is, so the entries sealed under
// it read again once the file is put right.
TEST_F(DeviceKeyTest, KeyFileThatLooksWrongIsRefusedNotReplaced) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& key, const std::string& bytes)> spoil;
    };
    const Case cases[] = {
        {"readable by the group",
         [](const auto& key, const auto&) {
             std::filesystem::permissions(key, std::filesystem::perms::group_read,
                                          std::filesystem::perm_options::add);
         }},
        {"executable by the owner",
         [](const auto& key, const auto&) {
             std::filesystem::permissions(key, std::filesystem::perms::owner_exec,
                                          std::filesystem::perm_options::add);
         }},
        {"readable by others",
         [](const auto& key, const auto&) {
             std::filesystem::permissions(key, std::filesystem::perms::others_read,
                                          std::filesystem::perm_options::add);
         }},
        {"too short", [](const auto& key, const auto& bytes) { WriteBytes(key, bytes.substr(1)); }},
        {"too long", [](const auto& key, const auto& bytes) { WriteBytes(key, bytes + "x"); }},
        {"a symbolic link",
         [](const auto& key, const auto& bytes) {
             const auto target = key.string() + ".target";
             WriteBytes(target, bytes);
             std::filesystem::permissions(
                 target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
             std::filesystem::remove(key);
             std::filesystem::create_symlink(target, key);
         }},
    };
    ASSERT_TRUE(m_store->Save("password", "tolvex-demo"));
    const std::string key = ReadFileText(KeyFile());
    const std::string entry = ReadFileText(EntryFile("password"));
    for (const auto& c : cases) {
        c.spoil(KeyFile(), key);
        const std::string spoiled = ReadFileText(KeyFile());
        const unsigned mode = Mode(KeyFile());
        m_log.Clear();
        EXPECT_FALSE(m_store->Save("password", "replacement")) << c.what;
        EXPECT_EQ(m_store->Load("password"), std::nullopt) << c.what;
        EXPECT_EQ(m_log.Lines().size(), 2u) << c.what;
        for (const auto& line : m_log.Lines())
            EXPECT_NE(line.find("device key"), std::string::npos) << line;
        EXPECT_EQ(ReadFileText(KeyFile()), spoiled) << c.what;
        EXPECT_EQ(Mode(KeyFile()), mode) << c.what;
        EXPECT_EQ(ReadFileText(EntryFile("password")), entry) << c.what;

        std::filesystem::remove(KeyFile());
        WriteBytes(KeyFile(), key);
        std::filesystem::permissions(
            KeyFile(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(m_store->Load("password"), "tolvex-demo") << c.what;
    }
}

// Without its key an entry cannot be opened; the next save starts a new key.
TEST_F(DeviceKeyTest, LostKeyLeavesEntriesAbsentAndANewKeyIsMade) {
    ASSERT_TRUE(m_store->Save("password", "tolvex-demo"));
    const std::string key = ReadFileText(KeyFile());
    std::filesystem::remove(KeyFile());
    EXPECT_EQ(m_store->Load("password"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(KeyFile()));  // reading never makes a key
    EXPECT_EQ(m_log.Lines().size(), 1u);
    ASSERT_TRUE(m_store->Save("password", "fresh"));
    EXPECT_NE(ReadFileText(KeyFile()), key);
    EXPECT_EQ(m_store->Load("password"), "fresh");
}

// An empty key file of ours (what an interrupted first save of earlier versions left)
// sealed nothing: a save replaces it instead of failing for good. Other sizes stay refused.
TEST_F(DeviceKeyTest, EmptyKeyFileOfOursIsReplacedBySave) {
    WriteBytes(KeyFile(), "");
    std::filesystem::permissions(
        KeyFile(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(m_store->Load("password"), std::nullopt);
    EXPECT_EQ(ReadFileText(KeyFile()), "");  // reading never replaces it
    ASSERT_TRUE(m_store->Save("password", "tolvex-demo"));
    EXPECT_EQ(ReadFileText(KeyFile()).size(), store::DeviceKey::kSize);
    EXPECT_EQ(Mode(KeyFile()), 0600u);
    EXPECT_EQ(store::OpenDeviceCredentialStore(Data())->Load("password"), "tolvex-demo");
    EXPECT_TRUE(m_log.Contains("credential store: empty device key file replaced"));
}

}  // namespace
