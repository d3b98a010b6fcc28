/*
 * Exercises the credential store through Save, Load and Delete, and by altering the files it
 * leaves on disk between calls. An entry that is damaged, moved or replaced by something else must
 * load as absent and be logged by name without its value, while an entry that was never saved is
 * absent without a log line. Many tests open a second store on the same folder to show that state
 * lives in the files. The captured log gathers lines until it is cleared, so tests that count
 * lines per case clear it first.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "tests/store/StoreFixture.h"

namespace {

using CredentialStoreTest = StoreFixture;

// Every line logged so far mentions the entry by name and never holds the value.
void ExpectLoggedByNameOnly(const LogCapture& log, const std::string& name,
                            const std::string& value) {
    // Passes on an empty log, so callers that need a line must check for one themselves. The value
    // must not be empty, since an empty string is found in every line.
    for (const auto& line : log.Lines()) {
        EXPECT_NE(line.find("\"" + name + "\""), std::string::npos) << line;
        EXPECT_EQ(line.find(value), std::string::npos) << line;
    }
}

TEST_F(CredentialStoreTest, ValuesRoundTripAndSurviveANewStore) {
    std::string longValue;
    while (longValue.size() < 200 * 1024) longValue += "비밀번호 パスワード 🔑 ";
    // The length 13 takes in the literal's closing NUL after its 12 written bytes, so this value
    // has a NUL both inside and at the end. Without a length it would stop after "nul".
    const std::pair<std::string, std::string> entries[] = {
        {"password", "tolvex-demo"}, {"empty", ""},
        {"long", longValue},         {"binary", std::string("nul\0inside\n\xff", 13)},
        {"user.id", "dotted name"},  {"이름", "non-ASCII name"},
    };
    for (const auto& [name, value] : entries) EXPECT_TRUE(m_store->Save(name, value)) << name;
    // Overwrites one entry after all were saved, hence the special case for "password" in the loop
    // below.
    EXPECT_TRUE(m_store->Save("password", "changed"));

    const auto reopened = store::OpenDeviceCredentialStore(Data());
    for (const auto& [name, value] : entries) {
        const auto loaded = reopened->Load(name);
        ASSERT_TRUE(loaded.has_value()) << name;
        EXPECT_EQ(*loaded, name == "password" ? "changed" : value) << name;
    }
    EXPECT_EQ(reopened->Load("never-saved"), std::nullopt);
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(CredentialStoreTest, FolderKeyAndEntriesArePrivate) {
    // Checked before any save: the folder is already private when the store has just been opened.
    EXPECT_EQ(Mode(Data()), 0700u);
    ASSERT_TRUE(m_store->Save("password", "tolvex-demo"));
    EXPECT_EQ(Mode(KeyFile()), 0600u);
    EXPECT_EQ(std::filesystem::file_size(KeyFile()), 32u);
    EXPECT_EQ(Mode(EntryFile("password")), 0600u);
    // One key for the folder: a second save does not make another.
    const std::string key = ReadFileText(KeyFile());
    ASSERT_TRUE(m_store->Save("other", "x"));
    EXPECT_EQ(ReadFileText(KeyFile()), key);
}

TEST_F(CredentialStoreTest, EveryFlippedByteReadsAsAbsentAndIsLoggedOnceByName) {
    const std::string value = "secret-Passw0rd";
    ASSERT_TRUE(m_store->Save("password", value));
    const std::string sealed = ReadFileText(EntryFile("password"));
    ASSERT_GT(sealed.size(), value.size());
    // Walks the whole file, not only the part that holds the value, so a change of one bit
    // anywhere has to be noticed.
    for (size_t i = 0; i < sealed.size(); ++i) {
        std::string tampered = sealed;
        tampered[i] ^= 0x01;
        WriteBytes(EntryFile("password"), tampered);
        m_log.Clear();
        EXPECT_EQ(m_store->Load("password"), std::nullopt) << "byte " << i;
        EXPECT_EQ(m_store->Load("password"), std::nullopt) << "byte " << i;
        // Two failed loads but one line: the repeated failure is silent.
        EXPECT_EQ(m_log.Lines().size(), 1u) << "byte " << i;
        ExpectLoggedByNameOnly(m_log, "password", value);
        // Put back, the entry reads again, and a later fault is reported afresh.
        WriteBytes(EntryFile("password"), sealed);
        EXPECT_EQ(m_store->Load("password"), value) << "byte " << i;
    }
}

TEST_F(CredentialStoreTest, TruncatedEntryReadsAsAbsent) {
    const std::string value = "secret-Passw0rd";
    ASSERT_TRUE(m_store->Save("password", value));
    const std::string sealed = ReadFileText(EntryFile("password"));
    // Starts at 0, so an empty file is covered, and stops one byte short of the whole entry.
    for (size_t length = 0; length < sealed.size(); ++length) {
        WriteBytes(EntryFile("password"), sealed.substr(0, length));
        EXPECT_EQ(m_store->Load("password"), std::nullopt) << length << " bytes";
    }
    ExpectLoggedByNameOnly(m_log, "password", value);
    // Needed because the helper above accepts an empty log.
    EXPECT_FALSE(m_log.Lines().empty());
}

TEST_F(CredentialStoreTest, EntryMovedToAnotherNameOrFolderReadsAsAbsent) {
    ASSERT_TRUE(m_store->Save("password", "first"));
    ASSERT_TRUE(m_store->Save("backup", "second"));
    // Both entries are sealed under the same key, so only the name can tell them apart: the intact
    // bytes of "password" must not open as "backup".
    std::filesystem::copy_file(EntryFile("password"), EntryFile("backup"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(EntryFile("password"), EntryFile("renamed"));
    EXPECT_EQ(m_store->Load("backup"), std::nullopt);
    EXPECT_EQ(m_store->Load("renamed"), std::nullopt);

    // Another folder has another device key: its entries cannot be opened here.
    const auto elsewhere = m_temp.Path() / "elsewhere";
    ASSERT_TRUE(store::OpenDeviceCredentialStore(elsewhere)->Save("foreign", "third"));
    std::filesystem::copy_file(elsewhere / "foreign.cred", EntryFile("foreign"));
    EXPECT_EQ(m_store->Load("foreign"), std::nullopt);
    // One line for each of the three names; a failure already logged for one entry does not
    // silence another.
    EXPECT_EQ(m_log.Lines().size(), 3u);
}

TEST_F(CredentialStoreTest, NamesThatCouldLeaveTheFolderAreRefused) {
    // The length 8 keeps the NUL inside "nul\0name", which would otherwise shrink to the
    // acceptable "nul". A single dot is allowed, as "user.id" shows above, but two in a row are
    // refused even in "x..y".
    const std::string refused[] = {
        "",
        "..",
        "../password",
        "a/b",
        "/etc/passwd",
        "a\\b",
        "x..y",
        "line\nbreak",
        "tab\tname",
        std::string("nul\0name", 8),
        "\x7f",
        std::string(300, 'n'),
    };
    for (const auto& name : refused) {
        m_log.Clear();
        EXPECT_FALSE(m_store->Save(name, "value")) << name;
        EXPECT_EQ(m_store->Load(name), std::nullopt) << name;
        EXPECT_FALSE(m_store->Delete(name)) << name;
        // Save, Load and Delete log one line each, so a refused name is reported on every call,
        // unlike a repeated failure to read.
        ASSERT_EQ(m_log.Lines().size(), 3u) << name;
        EXPECT_NE(m_log.Lines()[0].find("refused entry name"), std::string::npos);
        // A name with a line break or tab must not reach the log raw, where it could pass for a
        // separate line. The cast matters because char may be signed, which would make bytes from
        // 0x80 up negative.
        for (const auto& line : m_log.Lines())
            for (const char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
    }
    // Refusal comes before any file is made, be it key, lock or entry.
    EXPECT_TRUE(std::filesystem::is_empty(Data()));
}

TEST_F(CredentialStoreTest, DeleteRemovesTheEntryAndAcceptsAnAbsentOne) {
    // Nothing has been saved yet: deleting an absent entry counts as success, here and again after
    // the real deletion.
    EXPECT_TRUE(m_store->Delete("password"));
    ASSERT_TRUE(m_store->Save("password", "tolvex-demo"));
    ASSERT_TRUE(m_store->Save("kept", "other"));
    EXPECT_TRUE(m_store->Delete("password"));
    EXPECT_EQ(m_store->Load("password"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(EntryFile("password")));
    EXPECT_TRUE(m_store->Delete("password"));
    EXPECT_EQ(m_store->Load("kept"), "other");
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(CredentialStoreTest, ValueNeverAppearsInTheClearInAnyFileOrLogLine) {
    const std::string value = "Plain-Text-Password-7106";
    ASSERT_TRUE(m_store->Save("password", value));
    // The longer value contains the first one, so a single search finds either of them in the
    // clear.
    ASSERT_TRUE(m_store->Save("password", value + "-and-more"));
    WriteBytes(EntryFile("password") += ".tmp", "left by a crashed writer");
    ASSERT_EQ(m_store->Load("password"), value + "-and-more");
    // Dropping the first three bytes makes the load fail, which gives the log check at the end a
    // line to examine.
    WriteBytes(EntryFile("password"), ReadFileText(EntryFile("password")).substr(3));
    EXPECT_EQ(m_store->Load("password"), std::nullopt);

    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_temp.Path())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        EXPECT_EQ(ReadFileText(entry.path()).find(value), std::string::npos) << entry.path();
    }
    // Guards the search itself, which would also pass if it had visited no files. The planted
    // temporary is still counted, since only loads have run after it was written.
    EXPECT_EQ(files, 4);  // key, entry, temporary file, lock file
    ExpectLoggedByNameOnly(m_log, "password", value);
}

TEST_F(CredentialStoreTest, ManyThreadsShareOneStore) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            // An entry with one writer must read back exactly what was just saved. The shared one
            // may hold another thread's value, such as "entry2:7" read by thread 0, so only its
            // beginning is checked.
            const std::string own = "entry" + std::to_string(t);
            for (int i = 0; i < 25; ++i) {
                const std::string value = own + ":" + std::to_string(i);
                EXPECT_TRUE(m_store->Save(own, value));
                EXPECT_EQ(m_store->Load(own), value);
                EXPECT_TRUE(m_store->Save("shared", value));
                const auto shared = m_store->Load("shared");
                ASSERT_TRUE(shared.has_value());
                EXPECT_EQ(shared->rfind("entry", 0), 0u) << *shared;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(m_log.Lines().empty());
}

// A FIFO where the entry or the key should be: opening it to read would wait for a writer
// for ever, on the UI thread at start-up. The store's calls run in a thread here; if they
// hang, the test opens the FIFO itself, which lets them go, and fails instead of hanging.
TEST_F(CredentialStoreTest, FifoInPlaceOfTheEntryOrTheKeyReadsAsAbsentAtOnce) {
    const struct {
        const char* what;
        std::filesystem::path file;
        bool saved;  // a save puts a real entry in the FIFO's place; a key is never replaced
    } cases[] = {
        {"entry", EntryFile("password"), true},
        {"key", KeyFile(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left; the save that follows has to recreate the folder and
        // the key through the store already open.
        std::filesystem::remove_all(Data());
        ASSERT_TRUE(m_store->Save("password", "before"));
        std::filesystem::remove(c.file);
        // Mode 0600 matches a real entry or key, so the refusal must come from the file type and
        // not from its permissions.
        ASSERT_EQ(::mkfifo(c.file.c_str(), 0600), 0);
        m_log.Clear();

        std::promise<void> done;
        auto finished = done.get_future();
        // Both start with a value, and saved starts as the opposite of what is expected, so the
        // checks cannot pass unless the calls really ran.
        std::optional<std::string> first = "unset", second = "unset";
        bool saved = !c.saved;
        std::thread calls([&] {
            const auto store = store::OpenDeviceCredentialStore(Data());
            first = store->Load("password");
            second = store->Load("password");
            saved = store->Save("password", "after");
            done.set_value();
        });
        const bool inTime =
            finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        // Held open by the test, the FIFO has a writer, so no further open of it waits.
        const int unblock = inTime ? -1 : ::open(c.file.c_str(), O_RDWR | O_NONBLOCK);
        // Joined before the ASSERT, which may return from the test: destroying a thread that is
        // still joinable ends the whole program.
        calls.join();
        if (unblock >= 0) ::close(unblock);
        ASSERT_TRUE(inTime) << "reading hung on the FIFO";

        EXPECT_EQ(first, std::nullopt);
        EXPECT_EQ(second, std::nullopt);
        EXPECT_EQ(saved, c.saved);
        const auto lines = m_log.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].find("\"password\""), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("not a regular file"), std::string::npos) << lines[0];
        EXPECT_EQ(lines.size(), c.saved ? 1u : 2u);  // the loads once, a refused save once
        // The successful save replaced the FIFO with a regular entry, while the refused one left
        // the FIFO standing in the key's place.
        EXPECT_EQ(std::filesystem::is_fifo(c.file), !c.saved);
    }
}

}  // namespace
