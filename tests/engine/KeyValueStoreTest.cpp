#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/engine/KeyValueStore.h"
#include "tests/engine/TempFolder.h"
#include "tests/support/LogCapture.h"

using engine::KeyValueStore;

namespace {

TEST(KeyValueStore, ValuesSurviveANewInstance) {
    TempFolder folder;
    const auto file = folder.Path() / "data" / "settings.kv";  // the folder is created on demand
    {
        KeyValueStore store(file);
        EXPECT_EQ(store.GetStringForKey("user_id"), "");
        EXPECT_EQ(store.GetStringForKey("user_id", "none"), "none");
        EXPECT_TRUE(store.SetStringForKey("user_id", "operator01"));
        EXPECT_TRUE(
            store.SetStringForKey("odd key\n", std::string("line\nbreak \0 and = signs", 24)));
        EXPECT_TRUE(store.SetStringForKey("gone", "x"));
        EXPECT_TRUE(store.DeleteValueForKey("gone"));
    }
    KeyValueStore again(file);
    EXPECT_EQ(again.GetStringForKey("user_id"), "operator01");
    EXPECT_EQ(again.GetStringForKey("odd key\n"), std::string("line\nbreak \0 and = signs", 24));
    EXPECT_EQ(again.GetStringForKey("gone", "absent"), "absent");
}

TEST(KeyValueStore, DamagedFileIsReportedOnceReadAsEmptyAndRepairedByTheNextWrite) {
    TempFolder folder;
    const auto file = folder.Path() / "settings.kv";
    const char* damaged[] = {"garbage", "tolvex-kv 1\n7 3\nuser_idabc\n",
                             "tolvex-kv 1\n99999 1\nk\nend\n", "tolvex-kv 1\n-1 0\n\nend\n", ""};
    for (const char* content : damaged) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        LogCapture log;
        KeyValueStore store(file);
        EXPECT_EQ(store.GetStringForKey("user_id"), "") << content;
        EXPECT_EQ(store.GetStringForKey("k"), "") << content;
        EXPECT_EQ(log.Lines().size(), 1u) << content;
        store.SetStringForKey("user_id", "fresh");
        EXPECT_EQ(KeyValueStore(file).GetStringForKey("user_id"), "fresh");
        EXPECT_EQ(log.Lines().size(), 1u);
    }
}

TEST(KeyValueStore, ProcessKilledMidWriteLeavesTheOldOrTheNewContent) {
    TempFolder folder;
    const auto file = folder.Path() / "settings.kv";
    const std::string big(256 * 1024, 'v');  // large, so kills land inside writes
    ASSERT_TRUE(KeyValueStore(file).SetStringForKey("value", "seed:" + big));
    for (int round = 0; round < 6; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KeyValueStore store(file);
            for (int i = 0;; ++i) store.SetStringForKey("value", std::to_string(i) + ":" + big);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 7 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        LogCapture log;
        KeyValueStore store(file);
        const std::string value = store.GetStringForKey("value");
        EXPECT_TRUE(log.Lines().empty()) << "round " << round;
        const auto colon = value.find(':');
        ASSERT_NE(colon, std::string::npos)
            << "round " << round << " read " << value.size() << " bytes";
        EXPECT_EQ(value.substr(colon + 1), big);
    }
}

}  // namespace
