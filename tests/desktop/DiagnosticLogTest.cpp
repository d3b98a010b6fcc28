// Where the desktop's diagnostic lines go without --verbose: appended to the log file in a
// private folder, the file moved aside once it has grown past its limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/desktop/window/DiagnosticLog.h"
#include "platform/log/PlatformLog.h"
#include "tests/engine/TempFolder.h"
#include "tests/support/FileText.h"

namespace {

class DiagnosticLogTest : public ::testing::Test {
protected:
    // The sink is shared by the whole process, so it is reset here, before m_dir goes, and no
    // later line is sent to this test's file.
    void TearDown() override { SetPlatformLogSink({}); }
    TempFolder m_dir;
};

TEST_F(DiagnosticLogTest, LinesAreAppendedInAPrivateFolderAndABigLogMovesAside) {
    const std::filesystem::path file = m_dir.Path() / "data" / "tolvex.log";
    std::string error;
    ASSERT_TRUE(desktop::SendDiagnosticsTo(file, error)) << error;
    PlatformLog("first %d", 1);
    // Directing the log to the same file again stands for a second run: it must append, not
    // truncate.
    ASSERT_TRUE(desktop::SendDiagnosticsTo(file, error)) << error;
    PlatformLog("second");
    EXPECT_EQ(ReadFileText(file), "first 1\nsecond\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    // The mask keeps the permission bits only, without the file type that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The file already holds 15 bytes, so adding the limit takes it past the limit. The next call
    // must then move it to ".1" and start an empty one.
    std::ofstream(file, std::ios::app) << std::string(desktop::kDiagnosticLogLimit, 'x');
    ASSERT_TRUE(desktop::SendDiagnosticsTo(file, error)) << error;
    PlatformLog("third");
    EXPECT_EQ(ReadFileText(file), "third\n");
    EXPECT_EQ(ReadFileText(file.string() + ".1").substr(0, 14), "first 1\nsecond");
}

TEST_F(DiagnosticLogTest, AFolderThatCannotBeMadeIsNamed) {
    // A regular file stands where the log's folder would have to be, so the folder cannot be made
    // whatever the user's rights.
    const std::filesystem::path blocker = m_dir.Path() / "file";
    std::ofstream(blocker) << "not a folder";
    std::string error;
    EXPECT_FALSE(desktop::SendDiagnosticsTo(blocker / "tolvex.log", error));
    EXPECT_NE(error.find("cannot make " + blocker.string()), std::string::npos) << error;
}

}  // namespace
