// tolvex-cli against tolvex-devserver, both as programs, for every command in the JSON form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "tests/devserver/ProgramRunner.h"
#include "tests/engine/TempFolder.h"
#include "tests/support/DevSettings.h"
#include "tests/support/ParsedJson.h"
#include "tests/support/ProjectFiles.h"

namespace {

using nlohmann::json;

const std::string kPassword = DevSetting("TOLVEX_DEMO_PASSWORD");

class CliEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.Start({"--listen", "127.0.0.1:0", "--data", kDemoDataFile}));
        ASSERT_NE(m_server.Port(), 0);
    }

    // Runs the CLI with --json against the server; one JSON object per output line.
    std::vector<json> Cli(std::vector<std::string> vtArgs, int nExit = 0,
                          const std::string& strPassword = kPassword) {
        vtArgs.insert(vtArgs.begin(),
                      {"--server", "127.0.0.1:" + std::to_string(m_server.Port()), "--json"});
        m_last = RunProgram(kCliProgram, vtArgs, {"TOLVEX_PASSWORD=" + strPassword});
        EXPECT_EQ(m_last.nExit, nExit) << m_last.strErr;
        std::vector<json> vtObjects;
        std::istringstream lines(m_last.strOut);
        int nLine = 0;
        for (std::string strLine; std::getline(lines, strLine);)
            vtObjects.push_back(
                ParsedJson(strLine, "tolvex-cli's output line " + std::to_string(++nLine)));
        return vtObjects;
    }
    // The last object of a run: the command's own operation after the login.
    json Command(std::vector<std::string> vtArgs) {
        std::vector<std::string> vtFull{"--user", "demo"};
        vtFull.insert(vtFull.end(), vtArgs.begin(), vtArgs.end());
        const std::vector<json> vtObjects = Cli(vtFull);
        EXPECT_EQ(vtObjects.size(), 2u) << m_last.strOut;
        if (vtObjects.size() != 2) return json::object();
        EXPECT_EQ(vtObjects[0]["op"], "0201");
        EXPECT_EQ(vtObjects[0]["result_code"], "0000");
        return vtObjects[1];
    }
    static void ExpectSuccess(const json& report, const char* pszOp) {
        EXPECT_EQ(report["op"], pszOp);
        EXPECT_EQ(report["ok"], true);
        EXPECT_EQ(report["result_code"], "0000") << report.dump();
        EXPECT_EQ(report["error_text"], "");
    }

    CDevServerProcess m_server;
    CProgramResult m_last;
};

TEST_F(CliEndToEnd, VersionAndLogin) {
    std::vector<json> vtOut = Cli({"version"});
    ASSERT_EQ(vtOut.size(), 1u);
    ExpectSuccess(vtOut[0], "0001");
    EXPECT_EQ(vtOut[0]["version_flag"], "1");
    vtOut = Cli({"version", "0.9.0.0"});
    EXPECT_EQ(vtOut.at(0)["version_flag"], "0");

    vtOut = Cli({"login", "demo"});
    ASSERT_EQ(vtOut.size(), 1u);
    ExpectSuccess(vtOut[0], "0201");
    EXPECT_EQ(vtOut[0]["login_token"].get<std::string>().size(), 16u);
    EXPECT_EQ(vtOut[0]["popup_prefix"], "ad_in");
    EXPECT_EQ(vtOut[0]["popup_index"], "1");
    EXPECT_EQ(vtOut[0]["server_time"].get<std::string>().size(), 14u);
}

TEST_F(CliEndToEnd, QueriesReturnTheirFields) {
    const json state = Command({"state"});
    ExpectSuccess(state, "0202");
    EXPECT_EQ(state["now_status"], "1");
    EXPECT_EQ(state["remain_pay"], "1250000");
    EXPECT_EQ(state["cur_transfer_num"], "0212345678");
    EXPECT_EQ(state["req_conf_count"], "3");
    EXPECT_EQ(state["remain_db_count"], "48210");
    EXPECT_EQ(state["noti_limit_count"], "5");
    EXPECT_EQ(state["pass_limit_time"], "30");
    EXPECT_EQ(state["thread_interval"], "60");

    const json transfer = Command({"transfer-list"});
    ExpectSuccess(transfer, "0204");
    EXPECT_EQ(transfer["transfer_nums"], json({"0212345678", "0311112222", "01055556666"}));

    const json pending = Command({"pending"});
    ExpectSuccess(pending, "0205");
    ASSERT_EQ(pending["requests"].size(), 3u);
    const json& first = pending["requests"][0];
    EXPECT_EQ(first["req_key"], "K1001");
    EXPECT_EQ(first["tel_num"], "01012345678");
    EXPECT_EQ(first["req_date"].get<std::string>().size(), 8u);
    EXPECT_EQ(first["req_time"].get<std::string>().size(), 6u);
    EXPECT_EQ(first["pass_min"], "42");

    const json completed = Command({"completed"});
    ExpectSuccess(completed, "0206");
    EXPECT_EQ(completed["requests"].size(), 2u);

    const json count = Command({"promote-count"});
    ExpectSuccess(count, "0210");
    EXPECT_EQ(count["statis_count"], "31204");

    const json time = Command({"time"});
    ExpectSuccess(time, "0299");
    EXPECT_EQ(time["server_time"].get<std::string>().size(), 14u);
}

TEST_F(CliEndToEnd, ChangesReachTheService) {
    ExpectSuccess(Command({"set-state", "0"}), "0207");
    EXPECT_EQ(Command({"state"})["now_status"], "0");
    ExpectSuccess(Command({"set-transfer", "031-111-2222"}), "0208");
    EXPECT_EQ(Command({"state"})["cur_transfer_num"], "0311112222");
    ExpectSuccess(Command({"handle", "K1002"}), "0209");
    const json pending = Command({"pending"});
    for (const json& r : pending["requests"]) EXPECT_NE(r["req_key"], "K1002");
    const json completed = Command({"completed"});
    bool bCompleted = false;
    for (const json& r : completed["requests"]) bCompleted = bCompleted || r["req_key"] == "K1002";
    EXPECT_TRUE(bCompleted);
    // A refused change completes its exchange: exit 0, the code tells.
    const json refused = Command({"handle", "K1002"});
    EXPECT_EQ(refused["ok"], true);
    EXPECT_EQ(refused["result_code"], "9004");
}

TEST_F(CliEndToEnd, OnlyTheLoginCommandShowsTheToken) {
    const std::vector<json> vtLogin = Cli({"--user", "demo", "state"});
    ASSERT_EQ(vtLogin.size(), 2u);
    EXPECT_EQ(vtLogin[0]["result_code"], "0000");
    EXPECT_FALSE(vtLogin[0].contains("login_token")) << vtLogin[0].dump();

    const CProgramResult text = RunProgram(
        kCliProgram,
        {"--server", "127.0.0.1:" + std::to_string(m_server.Port()), "--user", "demo", "pending"},
        {"TOLVEX_PASSWORD=" + kPassword});
    EXPECT_EQ(text.nExit, 0) << text.strErr;
    EXPECT_NE(text.strOut.find("login: ok"), std::string::npos) << text.strOut;
    EXPECT_EQ(text.strOut.find("token"), std::string::npos) << text.strOut;

    const CProgramResult login = RunProgram(
        kCliProgram, {"--server", "127.0.0.1:" + std::to_string(m_server.Port()), "login", "demo"},
        {"TOLVEX_PASSWORD=" + kPassword});
    EXPECT_NE(login.strOut.find(", token "), std::string::npos) << login.strOut;
}

TEST_F(CliEndToEnd, PendingRowsLineUpWhateverTheKeysAndNumbers) {
    // A short key among the demo's, and numbers of 10 and 11 digits.
    TempFolder folder;
    const std::filesystem::path data = folder.Path() / "data.json";
    std::stringstream demo;
    demo << std::ifstream(kDemoDataFile).rdbuf();
    std::ofstream(data) << std::regex_replace(demo.str(), std::regex("\"K1001\""), "\"K1\"");
    CDevServerProcess server;
    ASSERT_TRUE(server.Start({"--listen", "127.0.0.1:0", "--data", data.string()}));
    const CProgramResult run = RunProgram(
        kCliProgram,
        {"--server", "127.0.0.1:" + std::to_string(server.Port()), "--user", "demo", "pending"},
        {"TOLVEX_PASSWORD=" + kPassword});
    ASSERT_EQ(run.nExit, 0) << run.strErr;
    std::vector<std::string> vtRows;
    std::istringstream lines(run.strOut);
    for (std::string strLine; std::getline(lines, strLine);)
        if (strLine.ends_with(" min")) vtRows.push_back(strLine);
    ASSERT_EQ(vtRows.size(), 3u) << run.strOut;
    EXPECT_NE(run.strOut.find("  K1     "), std::string::npos) << run.strOut;
    // Every column starts where it starts in the other rows.
    for (const std::string& strRow : vtRows) {
        EXPECT_EQ(strRow.size(), vtRows[0].size()) << run.strOut;
        EXPECT_EQ(strRow.find(" 20"), vtRows[0].find(" 20")) << run.strOut;
    }
}

TEST_F(CliEndToEnd, WithoutAServerItSaysWhatItTriedAndWhatToDo) {
    const CProgramResult run = RunProgram(kCliProgram, {"--server", "127.0.0.1:1", "version"});
    EXPECT_EQ(run.nExit, 1);
    EXPECT_NE(run.strErr.find("version: failed: NetWork Connect Error code(111)"),
              std::string::npos)
        << run.strErr;
    EXPECT_NE(run.strErr.find("tolvex-cli: no server answers at 127.0.0.1:1; start one with "
                              "tolvex-devserver, or set TOLVEX_SERVER_IP/PORT\n"),
              std::string::npos)
        << run.strErr;
    // A request refused before it leaves says nothing of the server.
    Cli({"--user", "demo", "handle", "K&1"}, 1);
    EXPECT_EQ(m_last.strErr.find("no server answers"), std::string::npos) << m_last.strErr;
}

TEST_F(CliEndToEnd, FailuresExitWithOneAndNeverShowThePassword) {
    std::vector<json> vtOut = Cli({"--user", "demo", "state"}, 1, "wrong-password");
    ASSERT_EQ(vtOut.size(), 1u);  // the state query is not run
    EXPECT_EQ(vtOut[0]["ok"], true);
    EXPECT_EQ(vtOut[0]["result_code"], "0002");
    EXPECT_NE(m_last.strErr.find("login refused (0002"), std::string::npos);

    const CProgramResult closed =
        RunProgram(kCliProgram, {"--server", "127.0.0.1:1", "--json", "version"});
    EXPECT_EQ(closed.nExit, 1);
    const json failed = ParsedJson(closed.strOut, "tolvex-cli's output");
    EXPECT_EQ(failed["ok"], false);
    EXPECT_EQ(failed["error_text"].get<std::string>().rfind("NetWork Connect Error code(111)", 0),
              0u);

    vtOut = Cli({"--user", "demo", "handle", "K&1"}, 1);
    ASSERT_EQ(vtOut.size(), 2u);
    EXPECT_EQ(vtOut[1]["ok"], false);
    EXPECT_NE(vtOut[1]["error_text"].get<std::string>().find("Request Field Error"),
              std::string::npos);

    for (const auto& vtArgs : {std::vector<std::string>{"--verbose", "--user", "demo", "state"},
                               std::vector<std::string>{"--user", "demo", "pending"}}) {
        Cli(vtArgs);
        EXPECT_EQ(m_last.strOut.find(kPassword), std::string::npos);
        EXPECT_EQ(m_last.strErr.find(kPassword), std::string::npos);
    }
    EXPECT_NE(m_last.strOut.find("\"op\":\"0205\""), std::string::npos);
}

TEST(CliUsage, UsageErrorsExitWithTwoAndNameTheProblem) {
    const struct {
        std::vector<std::string> vtArgs;
        const char* pszMessage;
    } cases[] = {
        {{}, "no command given"},
        {{"fly"}, "unknown command fly"},
        {{"--color", "state"}, "unknown option --color"},
        {{"state"}, "state needs --user USER"},
        {{"login"}, "login takes 1 argument(s), not 0"},
        {{"--server", "example.com:7106", "version"}, "--server takes IP:PORT"},
        {{"--server", "127.0.0.1:0", "version"}, "--server takes IP:PORT"},
        {{"--server"}, "--server needs a value"},
        {{"--user", "demo", "set-state", "2"}, "set-state takes 0 (stop) or 1 (start)"},
        {{"play-log", "9000", "a", "b", "c"}, "play-log CODE must be 8001 to 8005"},
        {{"--user", "demo", "handle"}, "handle takes 1 argument(s), not 0"},
        {{"version", "a", "b"}, "version takes 0 or 1 argument(s), not 2"},
        {{"--user", "other", "login", "demo"}, "different users"},
    };
    for (const auto& c : cases) {
        const CProgramResult result = RunProgram(kCliProgram, c.vtArgs, {"TOLVEX_PASSWORD=x"});
        EXPECT_EQ(result.nExit, 2) << c.pszMessage;
        EXPECT_NE(result.strErr.find(c.pszMessage), std::string::npos) << result.strErr;
        EXPECT_NE(result.strErr.find("usage: tolvex-cli"), std::string::npos);
    }
    // The help says which commands log in; it goes to standard output.
    const CProgramResult help = RunProgram(kCliProgram, {"--help"});
    EXPECT_EQ(help.nExit, 0);
    const size_t nWithout = help.strOut.find("commands without a login:");
    const size_t nWith = help.strOut.find("commands that log in first");
    ASSERT_NE(nWithout, std::string::npos) << help.strOut;
    ASSERT_NE(nWith, std::string::npos) << help.strOut;
    for (const char* pszCommand : {"version", "play-log", "multigame-log", "transaction-log"}) {
        const size_t nAt = help.strOut.find(std::string("  ") + pszCommand);
        EXPECT_TRUE(nAt > nWithout && nAt < nWith) << pszCommand;
    }
    for (const char* pszCommand : {"login USER", "state", "set-state", "handle"})
        EXPECT_GT(help.strOut.find(pszCommand, nWith), nWith) << pszCommand;

    // Without the variable and without a terminal there is no password to read.
    const CProgramResult noPassword = RunProgram(
        kCliProgram, {"--server", "127.0.0.1:1", "login", "demo"}, {}, {"TOLVEX_PASSWORD"});
    EXPECT_EQ(noPassword.nExit, 2);
    EXPECT_NE(noPassword.strErr.find("set TOLVEX_PASSWORD or run on a terminal"),
              std::string::npos);
}

TEST(CliSettings, AnInvalidSettingIsNamedOnStandardErrorWithoutItsValue) {
    const struct {
        const char* pszName;
        const char* pszValue;
    } cases[] = {
        {"TOLVEX_SERVER_IP", "300.1.2.3"},
        {"TOLVEX_SERVER_PORT", "71o6"},
        {"TOLVEX_CIPHER_KEY", "short-key-9137"},
    };
    for (const auto& c : cases) {
        for (const char* pszOutput : {"--json", "--"}) {
            const CProgramResult result =
                RunProgram(kCliProgram, {"--server", "127.0.0.1:1", pszOutput, "version"},
                           {std::string(c.pszName) + "=" + c.pszValue});
            EXPECT_EQ(result.nExit, 1) << result.strErr;
            EXPECT_NE(result.strErr.find(std::string(c.pszName) + " ignored"), std::string::npos)
                << result.strErr;
            EXPECT_EQ(result.strErr.find(c.pszValue), std::string::npos) << result.strErr;
            EXPECT_EQ(result.strOut.find(c.pszValue), std::string::npos) << result.strOut;
        }
    }
}

}  // namespace
