// The command table: the README's table of commands is the table's own, every row parses
// its usage, and names close to a command's are offered for a typing mistake.
#include <gtest/gtest.h>

#include <string>

#include "platform/desktop/script/CommandTable.h"
#include "tests/support/FileText.h"

namespace {

using namespace desktop;

// The README's table of flow commands: from its header line to the first line after it
// that is not a row.
std::string ReadmeTable() {
    const std::string readme = ReadFileText(TOLVEX_SOURCE_DIR "/README.md");
    const size_t start = readme.find("| command | what it does |\n");
    if (start == std::string::npos) return "";
    size_t end = start;
    while (end < readme.size() && readme[end] == '|') end = readme.find('\n', end) + 1;
    return readme.substr(start, end - start);
}

TEST(CommandTableTest, TheReadmesTableIsTheCommandTable) {
    EXPECT_EQ(ReadmeTable(), CommandTableMarkdown())
        << "README.md's table of commands, as it should stand:\n"
        << CommandTableMarkdown();
}

TEST(CommandTableTest, EveryRowHasItsNameFirstInItsUsageAndRunsOrIsABlockWord) {
    for (const CommandRow& row : CommandTable()) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_TRUE(row.usage.starts_with(row.name));
        EXPECT_EQ(FindCommand(row.name), &row);
        EXPECT_EQ(row.run == nullptr, row.name == "repeat");
        EXPECT_FALSE(row.summary.empty());
    }
    EXPECT_NE(CommandUsageList().find("  scroll-until-visible NODE LIST [up|down]\n"),
              std::string::npos);
}

TEST(CommandTableTest, OffersTheClosestNames) {
    const std::vector<std::string> names = {"bt_login", "bt_logout", "txt_money", "bt_ok"};
    EXPECT_EQ(ClosestNames("bt_logn", names), std::vector<std::string>{"bt_login"});
    EXPECT_EQ(ClosestNames("bt_logot", names), (std::vector<std::string>{"bt_logout", "bt_login"}));
    EXPECT_EQ(DidYouMean("txt_mony", names), " (did you mean txt_money?)");
    EXPECT_EQ(DidYouMean("panel_far_away", names), "");
}

}  // namespace
