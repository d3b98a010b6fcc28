// Two instances on one data folder: a writer held in another process between writing its
// temporary file and putting it in place, while a second one saves.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/store/DeviceKey.h"
#include "tests/store/HeldWriter.h"
#include "tests/store/StoreFixture.h"

namespace {

using namespace std::chrono_literals;

class CredentialStoreRaceTest : public StoreFixture {
protected:
    std::function<bool()> Saving(const std::string& name, const std::string& value) {
        return [this, name, value] {
            return store::OpenDeviceCredentialStore(Data())->Save(name, value);
        };
    }
    std::optional<std::string> Load(const std::string& name) {
        return store::OpenDeviceCredentialStore(Data())->Load(name);
    }
    // Files of the data folder that crashed or held writers may leave.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Data()))
            if (entry.path().filename().string().find(".tmp") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(CredentialStoreRaceTest, TwoWritersOfOneEntryBothLandWhole) {
    ASSERT_TRUE(m_store->Save("password", "before"));  // the key exists: only the entry races
    HeldWriter first("password.cred.tmp", Saving("password", "first-operator-secret"));
    ASSERT_TRUE(first.WaitUntilHeld());
    OtherWriter second(Saving("password", "second"));
    // Without a lock between the processes the second save ends while the first is held.
    const bool secondWaited = second.WaitFor(2s) == -2;
    first.Release();
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.WaitFor(60s), 0);
    EXPECT_TRUE(secondWaited);
    EXPECT_EQ(Load("password"), "second");  // the later save wins, whole
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(CredentialStoreRaceTest, TwoFirstSavesAgreeOnOneDeviceKey) {
    HeldWriter first("device.key.tmp", Saving("first", "value-of-the-first"));
    ASSERT_TRUE(first.WaitUntilHeld());
    OtherWriter second(Saving("second", "value-of-the-second"));
    second.WaitFor(2s);
    first.Release();
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.WaitFor(60s), 0);
    EXPECT_EQ(Load("first"), "value-of-the-first");
    EXPECT_EQ(Load("second"), "value-of-the-second");
    EXPECT_EQ(ReadFileText(KeyFile()).size(), store::DeviceKey::kSize);
    EXPECT_TRUE(Temporaries().empty());
}

// A first save killed while its key is written leaves no key, and its temporary (key
// material) goes with the next save.
TEST_F(CredentialStoreRaceTest, FirstSaveKilledWhileWritingTheKeyLeavesNoPartialKey) {
    HeldWriter first("device.key.tmp", Saving("password", "never-saved"));
    ASSERT_TRUE(first.WaitUntilHeld());
    first.Kill();
    first.Wait();
    EXPECT_FALSE(std::filesystem::exists(KeyFile()));
    EXPECT_EQ(Load("password"), std::nullopt);
    ASSERT_TRUE(m_store->Save("password", "saved"));
    EXPECT_EQ(Load("password"), "saved");
    EXPECT_TRUE(Temporaries().empty());
}

}  // namespace
