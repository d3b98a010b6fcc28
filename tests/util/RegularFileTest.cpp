// The one whole-file reader: a regular file within its limit reads whole; a missing file,
// a folder, a FIFO (at once, never waiting for a writer), a device and a file over the
// limit are refused, each saying what is wrong.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/engine/TempFolder.h"
#include "util/RegularFile.h"

namespace {

namespace fs = std::filesystem;

TEST(RegularFileTest, ReadsRegularFilesWithinTheLimitAndRefusesTheRest) {
    TempFolder folder;
    const fs::path dir = folder.Path();
    std::ofstream(dir / "ten", std::ios::binary) << std::string("0123456789");
    std::ofstream(dir / "empty", std::ios::binary);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    const struct {
        std::string path;
        size_t limit;
        EReadFault fault;
        std::string text;  // what was read, or the reason
    } cases[] = {
        {(dir / "ten").string(), 10, EReadFault::kNone, "0123456789"},
        {(dir / "empty").string(), 0, EReadFault::kNone, ""},
        {(dir / "ten").string(), 9, EReadFault::kTooLarge, "larger than 9 bytes (10 bytes)"},
        {(dir / "missing").string(), 10, EReadFault::kMissing,
         "cannot open: No such file or directory"},
        {(dir / "ten" / "below").string(), 10, EReadFault::kUnreadable,
         "cannot open: Not a directory"},
        {(dir / "folder").string(), 10, EReadFault::kNotRegular, "not a regular file (a folder)"},
        {(dir / "fifo").string(), 10, EReadFault::kNotRegular, "not a regular file (a FIFO)"},
        {"/dev/null", 10, EReadFault::kNotRegular, "not a regular file (a device)"},
    };
    for (const auto& c : cases) {
        std::string data = "left over";
        const CReadResult result = ReadRegularFile(c.path, c.limit, data);
        EXPECT_EQ(result.m_eFault, c.fault) << c.path;
        EXPECT_EQ(static_cast<bool>(result), c.fault == EReadFault::kNone) << c.path;
        EXPECT_EQ(result ? data : result.m_strReason, c.text) << c.path;
        if (!result) {
            EXPECT_EQ(data, "") << c.path;
        }
    }
}

}  // namespace
