// The application end to end, as a tester runs it: bin/tolvex headless with a script,
// against the development server program: a wrong expectation and a script error exit
// with their line, a failure leaves its report; a script that is not a regular file is a
// usage error; an exception thrown and caught inside is reported (also under the sanitizer
// launcher); a call the dialer refuses unlocks the screen. The demo and the scenarios of an
// operator's day are flows (flows/, label flows).
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "tests/devserver/ProgramRunner.h"
#include "tests/engine/TempFolder.h"
#include "tests/support/DevSettings.h"
#include "tests/support/FileText.h"
#include "tests/support/ParsedJson.h"

namespace {

constexpr const char* kApp = TOLVEX_BINARY_DIR "/bin/tolvex";

class AppEndToEndTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.Start(
            {"--listen", "127.0.0.1:0", "--data", TOLVEX_SOURCE_DIR "/devserver/demo-data.json"}));
        ASSERT_NE(m_server.Port(), 0);
    }

    // Runs the script headless against the server (or another port).
    ProgramResult Run(const std::string& script, std::vector<std::string> args = {}, int port = -1,
                      std::vector<std::string> env = {}) {
        const std::string file = (m_dir.Path() / "script.tvs").string();
        std::ofstream(file) << script;
        args.insert(args.begin(), {"--headless", "--script", file});
        if (m_verbose) args.push_back("--verbose");
        env.insert(env.end(),
                   {"TOLVEX_SERVER_IP=127.0.0.1",
                    "TOLVEX_SERVER_PORT=" + std::to_string(port < 0 ? m_server.Port() : port),
                    "TOLVEX_DATA_DIR=" + (m_dir.Path() / "data").string(), "TOLVEX_AUDIO=silent",
                    "TOLVEX_DEMO_PASSWORD=" + DevSetting("TOLVEX_DEMO_PASSWORD")});
        return RunProgram(kApp, args, env);
    }

    static constexpr const char* kLogin =
        "type txt_input_user_id demo\n"
        "type txt_input_pw ${TOLVEX_DEMO_PASSWORD}\n"
        "tap bt_login\n";

    DevServerProcess m_server;
    TempFolder m_dir;
    // Diagnostic lines on standard error, where most cases read them.
    bool m_verbose = true;
};

TEST_F(AppEndToEndTest, AWrongExpectationFailsWithItsLineAndLeavesItsReport) {
    const std::string report = (m_dir.Path() / "report").string();
    const ProgramResult run = Run(std::string(kLogin) +
                                      "tap panel_notice/bt_ok\n"
                                      "tap panel_ads/bt_ok\n"
                                      "timeout 3\n"
                                      "expect-text txt_money 999\n"
                                      "screenshot never.png\n",
                                  {"--report", report});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("tolvex: script line 7: expect-text txt_money 999: found: "
                           "\"1,250,000\"; screenshot " +
                           report + "/failure.png, dump " + report + "/failure.json\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("screenshot:"), std::string::npos);

    // The moment of the failure: the service screen with the money it showed.
    cairo_surface_t* png = cairo_image_surface_create_from_png((report + "/failure.png").c_str());
    EXPECT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(png);
    EXPECT_NE(ReadFileText(report + "/failure.json").find(R"("text": "1,250,000")"),
              std::string::npos);
    // One step a line, the failed one last with its screenshot.
    std::istringstream steps(ReadFileText(report + "/steps.jsonl"));
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(steps, line);)
        lines.push_back(ParsedJson(line, "steps.jsonl"));
    ASSERT_EQ(lines.size(), 7u) << ReadFileText(report + "/steps.jsonl");
    EXPECT_EQ(lines[2]["command"], "tap bt_login");
    EXPECT_EQ(lines[2]["line"], 3);
    EXPECT_EQ(lines[2]["file"], (m_dir.Path() / "script.tvs").string());
    EXPECT_EQ(lines[2]["status"], "passed");
    EXPECT_GE(lines[3]["start"].get<double>(), lines[2]["start"].get<double>());
    EXPECT_EQ(lines[6]["command"], "expect-text txt_money 999");
    EXPECT_EQ(lines[6]["status"], "failed");
    EXPECT_GE(lines[6]["seconds"].get<double>(), 3.0);
    EXPECT_EQ(lines[6]["screenshot"], report + "/failure.png");
}

TEST_F(AppEndToEndTest, ScriptErrorsExitTwoBeforeAnythingRuns) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"tap bt_login\nwiat-visible bt_login\n", "line 2: unknown command \"wiat-visible\""},
        {"tap bt_login\ntap bt_logon\n",
         "line 2: tap bt_logon: no node named bt_logon in the scene"},
        {"tap bt_login\nexpect-bright bt_ok yes\n",
         "line 2: expect-bright bt_ok yes: 3 nodes bt_ok in the scene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const ProgramResult run = Run(c.script);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Nothing ran: not even the version check reached the server.
        EXPECT_EQ(run.err.find("SendAndRecv"), std::string::npos) << run.err;
    }
    // --check reads the script and its sub-scripts, resolves their paths against the
    // shipped layout and runs nothing, good or bad.
    std::ofstream(m_dir.Path() / "_login.tvs") << kLogin;
    const ProgramResult check = Run("run _login.tvs\n", {"--check"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.err.find("SendAndRecv"), std::string::npos) << check.err;
    std::ofstream(m_dir.Path() / "_login.tvs") << kLogin << "tap bt_logn\n";
    const ProgramResult typo = Run("run _login.tvs\n", {"--check"});
    EXPECT_EQ(typo.exitCode, 2);
    EXPECT_NE(typo.err.find("_login.tvs line 4: tap bt_logn: no node named bt_logn in the "
                            "scene (did you mean bt_login?)"),
              std::string::npos)
        << typo.err;
    EXPECT_EQ(typo.err.find("SendAndRecv"), std::string::npos) << typo.err;
    std::ofstream(m_dir.Path() / "_login.tvs") << kLogin << "tap bt_login now\n";
    const ProgramResult broken = Run("# the flow\nrun _login.tvs\n", {"--check"});
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_NE(
        broken.err.find("script.tvs line 2: run _login.tvs: " +
                        (m_dir.Path() / "_login.tvs").string() + " line 4: tap expects only NODE"),
        std::string::npos)
        << broken.err;
    const ProgramResult usage = RunProgram(kApp, {"--size", "10by10"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.err.find("--size expects WxH"), std::string::npos) << usage.err;
}

TEST_F(AppEndToEndTest, DiagnosticsGoToTheLogFileUnlessVerbose) {
    m_verbose = false;
    const std::filesystem::path named = m_dir.Path() / "logs" / "app.log";
    struct Case {
        std::vector<std::string> env;
        std::filesystem::path log;
    } cases[] = {
        {{}, m_dir.Path() / "data" / "tolvex.log"},
        {{"TOLVEX_LOG_FILE=" + named.string()}, named},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        const ProgramResult run =
            Run("wait-visible bt_login\ntimeout 1\nexpect-text bt_login x\n", {}, -1, c.env);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        // What a person must see still reaches the terminal.
        EXPECT_NE(run.err.find("tolvex: script line 3"), std::string::npos) << run.err;
        for (const std::string& shown : {run.err, run.out}) {
            EXPECT_EQ(shown.find("SendAndRecv"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("device-data:"), std::string::npos) << shown;
        }
        const std::string log = ReadFileText(c.log);
        EXPECT_NE(log.find("CSocketProcess::SendAndRecv Send len("), std::string::npos) << log;
        EXPECT_NE(log.find("device-data: APP_VERSION_NAME="), std::string::npos) << log;
    }
}

TEST_F(AppEndToEndTest, AScriptThatIsNotARegularFileIsAUsageErrorNamingIt) {
    const std::filesystem::path folder = m_dir.Path() / "scripts";
    const std::filesystem::path fifo = m_dir.Path() / "pipe.tvs";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::filesystem::path script;
        const char* reason;
    } cases[] = {
        {folder, "not a regular file"},
        {fifo, "not a regular file"},  // refused at once, not waiting for a writer
        {m_dir.Path() / "missing.tvs", "cannot open: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const ProgramResult run = RunProgram(kApp, {"--headless", "--script", c.script});
        ASSERT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("tolvex: script " + c.script.string() + ": " + c.reason),
                  std::string::npos)
            << run.err;
    }
}

TEST_F(AppEndToEndTest, AnExceptionThrownAndCaughtInsideTheApplicationIsReported) {
    // A misspelt field in the layout: the loader throws inside and reports the field, and the
    // application runs on without its screen.
    const std::filesystem::path assets = m_dir.Path() / "assets";
    std::filesystem::create_directory(assets);
    for (const char* folder : {"MainScene", "Sounds"})
        std::filesystem::create_directory_symlink(
            std::filesystem::path(TOLVEX_SOURCE_DIR) / "assets" / folder, assets / folder);
    std::ofstream(assets / "MainScene.json")
        << std::regex_replace(ReadFileText(TOLVEX_SOURCE_DIR "/assets/MainScene.json"),
                              std::regex("\"version\": 1,"), "\"version\": 1, \"colour\": 1,");
    const ProgramResult run = Run("quit\n", {}, -1, {"TOLVEX_ASSETS_DIR=" + assets.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("MainScene.json: /colour: unknown field"), std::string::npos) << run.err;
}

TEST_F(AppEndToEndTest, ACallTheDialerRefusesUnlocksTheScreenAfterAWhile) {
    const ProgramResult run = Run(std::string(kLogin) +
                                      "tap panel_notice/bt_ok\n"
                                      "tap panel_ads/bt_ok\n"
                                      "wait-visible bt_service_stop\n"
                                      "wait-hidden panel_circle_progress\n"
                                      "tap K1001/bt_call\n"
                                      "expect-call 01012345678\n"
                                      "advance 6\n"
                                      "wait-hidden panel_no_touch\n"
                                      "tap bt_promote_refresh\n"
                                      "expect-text txt_promote_count 31,204\n"
                                      "quit\n",
                                  {"--call-fails"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("call: 01012345678\ncall-failed: 01012345678\n"), std::string::npos)
        << run.out;
    // The application never left the front: no background toast.
    EXPECT_EQ(run.out.find("toast:"), std::string::npos) << run.out;
}

}  // namespace
