// The tolvex-layout command as a user runs it: its exit status, what it prints, the
// picture it writes.
#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "tests/support/FileText.h"

namespace {

using ::testing::HasSubstr;

// Runs the program from the build folder, so the tool has to be built before these tests run.
const std::string kTool = std::string(TOLVEX_BINARY_DIR) + "/tools/tolvex-layout/tolvex-layout";
const std::string kLayout = std::string(TOLVEX_SOURCE_DIR) + "/assets/MainScene.json";

struct Outcome {
    // The exit code of the tool, or -1 when it could not be started or did not exit normally; no
    // test expects -1.
    int status;
    std::string output;
};

Outcome Command(const std::string& args) {
    Outcome run{-1, {}};
    // The command goes through the shell, which splits args into words. Joining the error stream
    // to the output lets one pipe catch both.
    FILE* p = ::popen((kTool + " " + args + " 2>&1").c_str(), "r");
    if (!p) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.output.append(buffer, n);
    // Called only after the output was read to its end; closing earlier could cut the tool off
    // while it still writes.
    int status = ::pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class LayoutToolTest : public ::testing::Test {
protected:
    // The process number in the name keeps test programs that run at the same time out of each
    // other's files.
    std::filesystem::path m_dir = std::filesystem::temp_directory_path() /
                                  ("tolvex-layout-tool-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(m_dir); }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
};

TEST_F(LayoutToolTest, CheckPassesOnTheShippedLayout) {
    Outcome run = Command("check " + kLayout);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, kLayout + ": layout contract kept\n");
}

TEST_F(LayoutToolTest, CheckListsProblemsAndFails) {
    // The shipped layout with the exit button's tag changed: the screen would miss it.
    std::string text = ReadFileText(kLayout);
    // Takes the first place where this text occurs. It is 10 characters long, the length replaced
    // below.
    size_t at = text.find("\"tag\": 404");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 10, "\"tag\": 409");
    auto file = m_dir / "MainScene.json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the tool reads it.
    std::ofstream(file) << text;
    // Pictures and sounds are looked up beside the layout file. Without these links each of them
    // would be reported as well, and the exact output below would not match.
    std::filesystem::create_symlink(std::filesystem::path(TOLVEX_SOURCE_DIR) / "assets/MainScene",
                                    m_dir / "MainScene");
    std::filesystem::create_symlink(std::filesystem::path(TOLVEX_SOURCE_DIR) / "assets/Sounds",
                                    m_dir / "Sounds");
    Outcome run = Command("check " + file.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, file.string() + ": panel_tolvex/#404: missing\n");
}

TEST_F(LayoutToolTest, CheckReportsAFileThatDoesNotLoad) {
    // The first text breaks off after 26 characters, so the error stands in column 27. In the
    // second, 1e400 fills columns 24 to 28 and its last character is named.
    const struct {
        const char* text;
        const char* place;
    } cases[] = {
        {"{\"format\": \"tolvex-layout\"", ": line 1, column 27: "},
        // Beyond the double range: the library's own parser would throw out of the tool.
        {"{\"root\": {\"position\": [1e400, 0]}}", ": line 1, column 28: number overflow"},
    };
    for (const auto& c : cases) {
        auto file = m_dir / "broken.json";
        std::ofstream(file) << c.text;
        Outcome run = Command("check " + file.string());
        EXPECT_EQ(run.status, 1) << c.text;
        EXPECT_THAT(run.output, HasSubstr(file.string() + c.place)) << c.text;
    }
}

TEST_F(LayoutToolTest, CheckRefusesAContractFileThatDoesNotParse) {
    // A relative FILE is also looked for in its own folder: "layout/MainScene.json" loads
    // as "layout/layout/MainScene.json", while the contract reads FILE itself. Its fault is
    // a refusal with the file and the place, not an exception out of the tool.
    std::filesystem::create_directories(m_dir / "layout/layout");
    // This intact copy is the one that loads, so the run gets past loading and reaches the
    // contract's own reading of the broken file.
    std::filesystem::copy_file(kLayout, m_dir / "layout/layout/MainScene.json");
    std::ofstream(m_dir / "layout/MainScene.json") << "{\"root\": {\"position\": [1e400, 0]}}";
    for (const char* folder : {"MainScene", "Sounds"})
        std::filesystem::create_symlink(
            std::filesystem::path(TOLVEX_SOURCE_DIR) / "assets" / folder,
            m_dir / "layout" / folder);
    const auto cwd = std::filesystem::current_path();
    // The tool inherits the working folder, which decides what the relative name means. It belongs
    // to the whole process, so it is put back before anything is compared.
    std::filesystem::current_path(m_dir);
    Outcome run = Command("check layout/MainScene.json");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "layout/MainScene.json: line 1, column 28: number overflow parsing '1e400'\n");
}

TEST_F(LayoutToolTest, RenderWritesAPictureOfTheRequestedSize) {
    auto out = m_dir / "login.png";
    Outcome run =
        Command("render " + kLayout + " " + out.string() + " --show panel_login --size 270x600");
    ASSERT_EQ(run.status, 0) << run.output;
    cairo_surface_t* png = cairo_image_surface_create_from_png(out.string().c_str());
    // On failure cairo returns a surface in an error state, not null, so the status has to be
    // asked.
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 270);
    EXPECT_EQ(cairo_image_surface_get_height(png), 600);
    cairo_surface_destroy(png);

    // Status 1 stands for a request this layout cannot meet, such as a panel it does not have.
    EXPECT_EQ(Command("render " + kLayout + " " + out.string() + " --show panel_nothing").status,
              1);
    // Status 2 stands for a malformed argument: a width of 0 is refused as a size.
    EXPECT_EQ(Command("render " + kLayout + " " + out.string() + " --size 0x10").status, 2);
    // Setting the text of an unknown node is again the layout's matter, so the status is 1.
    EXPECT_EQ(Command("render " + kLayout + " " + out.string() + " --set txt_none=x").status, 1);
}

}  // namespace
