/*
 * Checks that a writer dying in the middle of a save never costs the reader a whole entry. One
 * test plants the leftovers of a dead writer by hand; the other forks real writers, kills them and
 * reads the entry back through a new store. Both end with an empty log, so such leftovers are not
 * reported as faults.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/store/StoreFixture.h"

namespace {

using CredentialStoreCrashTest = StoreFixture;

// A writer's own temporary, and the one name that earlier versions shared.
TEST_F(CredentialStoreCrashTest, TemporaryFileOfACrashedWriterLeavesTheOldEntry) {
    for (const char* suffix : {".tmp-Ab12Cd", ".tmp"}) {
        SCOPED_TRACE(suffix);
        ASSERT_TRUE(m_store->Save("password", "old"));
        const auto temporary = EntryFile("password") += suffix;
        // What a writer killed before its rename leaves: a partial entry of mode 0644.
        WriteBytes(temporary, ReadFileText(EntryFile("password")).substr(0, 10));
        std::filesystem::permissions(temporary, std::filesystem::perms::others_read,
                                     std::filesystem::perm_options::add);
        EXPECT_EQ(store::OpenDeviceCredentialStore(Data())->Load("password"), "old");

        ASSERT_TRUE(m_store->Save("password", "new"));
        EXPECT_EQ(m_store->Load("password"), "new");
        EXPECT_FALSE(std::filesystem::exists(temporary));
        // The leftover was readable by others, so 0600 shows that its mode did not pass to the new
        // entry.
        EXPECT_EQ(Mode(EntryFile("password")), 0600u);
        EXPECT_TRUE(m_log.Lines().empty());
    }
}

TEST_F(CredentialStoreCrashTest, WriterKilledAtAnyPointLeavesAReadableEntry) {
    const std::string big(256 * 1024, 'v');  // large, so kills land inside writes
    // Saved before any fork, so a writer killed before its first save completes still leaves a
    // value with a colon to find.
    ASSERT_TRUE(m_store->Save("password", "seed:" + big));
    for (int round = 0; round < 6; ++round) {
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        // The child must leave through _exit, or it would go on running the parent's tests and
        // cleanup.
        if (writer == 0) {
            const auto store = store::OpenDeviceCredentialStore(Data());
            for (int i = 0; i < 100000; ++i) store->Save("password", std::to_string(i) + ":" + big);
            ::_exit(0);
        }
        // The delay grows from 10 to 35 ms over the six rounds, to vary where the kill lands.
        std::this_thread::sleep_for(std::chrono::milliseconds(10 + 5 * round));
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        const auto value = store::OpenDeviceCredentialStore(Data())->Load("password");
        ASSERT_TRUE(value.has_value()) << "round " << round;
        const auto colon = value->find(':');
        ASSERT_NE(colon, std::string::npos) << "round " << round;
        // Any completed save will do, so the number before the colon is ignored and only the bulk
        // after it must be whole.
        EXPECT_EQ(value->substr(colon + 1), big) << "round " << round;
    }
    EXPECT_TRUE(m_log.Lines().empty());
}

}  // namespace
