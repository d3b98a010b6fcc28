/*
 * Checks that a key-value file keeps its contents through a new instance, damage, unreadable
 * paths, parallel writers and a writer killed part-way. The store is judged by what a later
 * instance reads back, by file modes and by exact log lines. Tests on permissions, concurrency and
 * killing fork child processes that share the file with the parent. A child leaves through _exit
 * or a signal, so it does not run on into the parent's tests.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/resources/KeyValueStore.h"
#include "tests/engine/TempFolder.h"
#include "tests/support/FileText.h"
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
        // The length is given because the value holds a zero byte, at which a plain literal would
        // end; the 24 counts that byte and the newline. Key and value contain spaces and newlines,
        // so the file format cannot rely on them as separators.
        EXPECT_TRUE(
            store.SetStringForKey("odd key\n", std::string("line\nbreak \0 and = signs", 24)));
        EXPECT_TRUE(store.SetStringForKey("gone", "x"));
        EXPECT_TRUE(store.DeleteValueForKey("gone"));
    }
    // The first instance is gone, so what this one returns can only come from the file.
    KeyValueStore again(file);
    EXPECT_EQ(again.GetStringForKey("user_id"), "operator01");
    EXPECT_EQ(again.GetStringForKey("odd key\n"), std::string("line\nbreak \0 and = signs", 24));
    EXPECT_EQ(again.GetStringForKey("gone", "absent"), "absent");
    // The folder holds the saved login: nobody else may list or read it.
    struct stat info {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(KeyValueStore, DamagedFileIsKeptAsideBeforeANewOneIsWritten) {
    TempFolder folder;
    const auto file = folder.Path() / "settings.kv";
    const auto bad = folder.Path() / "settings.kv.bad";
    // An intact entry is a line with the lengths of key and value, then both run together: 7 3
    // splits user_idabc into user_id and abc. A line with the word end closes the file. Among the
    // samples, the end is missing, a length runs past the file, a length is negative, or text
    // follows the end.
    const std::string damaged[] = {"garbage",
                                   "tolvex-kv 1\n7 3\nuser_idabc\n",
                                   "tolvex-kv 1\n99999 1\nk\nend\n",
                                   "tolvex-kv 1\n-1 0\n\nend\n",
                                   "",
                                   "tolvex-kv 1\n7 3\nuser_idabc\nend\njunk after the end"};
    for (const std::string& content : damaged) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        LogCapture log;
        KeyValueStore store(file);
        EXPECT_EQ(store.GetStringForKey("user_id"), "") << content;
        EXPECT_EQ(store.GetStringForKey("k"), "") << content;
        EXPECT_TRUE(store.SetStringForKey("user_id", "fresh")) << content;
        // The write moves the damaged bytes aside unchanged, replacing the copy left by the round
        // before.
        EXPECT_EQ(ReadFileText(bad), content);
        EXPECT_EQ(KeyValueStore(file).GetStringForKey("user_id"), "fresh");
        // The first line comes with the load, the second with the write. The extra instance above
        // adds none, so the fresh file reads as intact.
        EXPECT_EQ(log.Lines(),
                  (std::vector<std::string>{
                      "key-value store " + file.string() + " is damaged; starting empty",
                      "key-value store " + file.string() + " is damaged; kept as " + bad.string()}))
            << content;
    }
}

TEST(KeyValueStore, FileThatCannotBeReadIsNeverWrittenOver) {
    TempFolder folder;
    const auto file = folder.Path() / "settings.kv";
    // A folder or a FIFO where the file should be: refused at once (a FIFO is never waited
    // on for a writer, so start-up goes on), and never replaced by a write.
    const struct {
        // Lambdas without captures convert to this plain function pointer.
        bool (*make)(const std::filesystem::path& file);
        const char* kind;
    } places[] = {
        {[](const std::filesystem::path& f) { return std::filesystem::create_directory(f); },
         "a folder"},
        {[](const std::filesystem::path& f) { return ::mkfifo(f.c_str(), 0600) == 0; }, "a FIFO"},
    };
    for (const auto& place : places) {
        ASSERT_TRUE(place.make(file)) << place.kind;
        LogCapture log;
        KeyValueStore store(file);
        EXPECT_EQ(store.GetStringForKey("user_id", "none"), "none");
        EXPECT_FALSE(store.SetStringForKey("user_id", "new"));
        EXPECT_FALSE(std::filesystem::is_regular_file(file)) << place.kind;
        const std::string unreadable =
            "key-value store " + file.string() + ": not a regular file (" + place.kind + ")";
        // Logged once for the load and once more for the refused write.
        EXPECT_EQ(log.Lines(),
                  (std::vector<std::string>{unreadable, unreadable + "; not writing over it"}));
        // Frees the name for the next kind and, after the last one, for the regular file made
        // below.
        std::filesystem::remove(file);
    }
    // A file of mode 000 in a folder the writer may write to. Root reads any file, so the
    // writer runs in a child without root's rights.
    ASSERT_TRUE(KeyValueStore(file).SetStringForKey("user_id", "kept"));
    const std::string before = ReadFileText(file);
    // The folder stays writable, so replacing the file by a rename would still succeed; the store
    // itself has to refuse.
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0) {
        // The child must own the folder, the file and the lock file; otherwise the refusal could
        // come from the folder's rights instead of the unreadable file.
        for (const auto& path : {folder.Path(), file, folder.Path() / "settings.kv.lock"})
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. Status 2 sets a failed change of user apart from status 1, a write that was not
        // refused as expected.
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
        LogCapture log;
        KeyValueStore store(file);
        const bool refused = !store.SetStringForKey("user_id", "new") &&
                             log.Contains("key-value store " + file.string() +
                                          ": cannot open: Permission denied; not writing over it");
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(ReadFileText(file), before);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0u);
}

TEST(KeyValueStore, ConcurrentWritersKeepEveryKeyAndReadersNeverSeeADamagedFile) {
    TempFolder folder;
    const auto file = folder.Path() / "settings.kv";
    constexpr int kWrites = 150;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            // Each writer has its own instance and its own keys, so nothing is lost only if a
            // write keeps what the other process has added in the meantime.
            KeyValueStore store(file);
            int failed = 0;
            for (int i = 0; i < kWrites; ++i)
                if (!store.SetStringForKey("w" + std::to_string(w) + "." + std::to_string(i),
                                           std::to_string(i)))
                    ++failed;
            ::_exit(failed == 0 ? 0 : 1);
        }
    }
    // This process reads while they write.
    int loads = 0, damaged = 0, running = 2;
    while (running > 0) {
        // A new capture and a new instance for each pass, so a logged line belongs to this load. A
        // pass may also come before the first write, and a file that does not exist yet must not
        // log anything.
        LogCapture log;
        KeyValueStore(file).GetStringForKey("w0.0");
        ++loads;
        if (!log.Lines().empty()) ++damaged;
        running = 0;
        for (pid_t writer : writers) {
            int status = 0;
            // WNOHANG gives 0 only while the child runs. Once it has been reaped, further calls
            // give -1, which does not count as running, so the loop ends when both writers are
            // gone.
            if (::waitpid(writer, &status, WNOHANG) == 0) ++running;
        }
    }
    EXPECT_EQ(damaged, 0) << "of " << loads << " loads";
    for (pid_t writer : writers) {
        int status = 0;
        ::waitpid(writer, &status, 0);
    }
    KeyValueStore store(file);
    int lost = 0;
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < kWrites; ++i)
            if (store.GetStringForKey("w" + std::to_string(w) + "." + std::to_string(i)) !=
                std::to_string(i))
                ++lost;
    EXPECT_EQ(lost, 0);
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
            // Writes until it is killed; the changing number in front makes each write differ.
            for (int i = 0;; ++i) store.SetStringForKey("value", std::to_string(i) + ":" + big);
        }
        // The wait grows from 20 to 55 ms over the six rounds, so the kills fall at different
        // points.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 7 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        LogCapture log;
        KeyValueStore store(file);
        const std::string value = store.GetStringForKey("value");
        EXPECT_TRUE(log.Lines().empty()) << "round " << round;
        // The part before the colon may be the seed or the number of whichever write came last;
        // what counts is that the 256 KiB after it are complete.
        const auto colon = value.find(':');
        ASSERT_NE(colon, std::string::npos)
            << "round " << round << " read " << value.size() << " bytes";
        EXPECT_EQ(value.substr(colon + 1), big);
    }
}

}  // namespace
