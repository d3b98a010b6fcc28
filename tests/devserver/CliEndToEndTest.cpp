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
#include "tests/support/FileText.h"
#include "tests/support/ParsedJson.h"
#include "tests/support/ProjectFiles.h"

namespace {

using nlohmann::json;

// Runs tolvex-cli as a child program and checks its exit code, its output and its error stream.
// The fixture starts a tolvex-devserver process on the demo data for each test. Cli() runs one
// command line against it and parses every output line, and Command() adds the user and takes the
// login report off first. The usage and settings tests start no server. The exit codes they rely
// on are 0 for a completed exchange, 1 for a failed one or a refused login ahead of a command, and
// 2 for a wrong command line or no password.
const std::string kPassword = DevSetting("TOLVEX_DEMO_PASSWORD");

// GoogleTest builds a new fixture object for each test, so each gets its own server process. That
// is why one test can stop the service or complete K1002 while others expect the demo's first
// values.
class CliEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port, so runs side by side do not collide. The
        // chosen one is read back through Port(), and the command lines for this server are built
        // from it.
        ASSERT_TRUE(m_server.Start({"--listen", "127.0.0.1:0", "--data", kDemoDataFile}));
        ASSERT_NE(m_server.Port(), 0);
    }

    // Runs the CLI with --json against the server; one JSON object per output line.
    std::vector<json> Cli(std::vector<std::string> args, int exitCode = 0,
                          const std::string& password = kPassword) {
        args.insert(args.begin(),
                    {"--server", "127.0.0.1:" + std::to_string(m_server.Port()), "--json"});
        // The password travels in the environment and not among the arguments. The whole result
        // stays in m_last, so a test can still look at the raw output and errors after the parsed
        // objects are returned.
        m_last = RunProgram(kCliProgram, args, {"TOLVEX_PASSWORD=" + password});
        // EXPECT and not ASSERT here: the ASSERT macros return without a value, which a function
        // returning a vector cannot do.
        EXPECT_EQ(m_last.exitCode, exitCode) << m_last.err;
        std::vector<json> objects;
        std::istringstream lines(m_last.out);
        int lineNumber = 0;
        for (std::string line; std::getline(lines, line);)
            objects.push_back(
                ParsedJson(line, "tolvex-cli's output line " + std::to_string(++lineNumber)));
        return objects;
    }
    // The last object of a run: the command's own operation after the login.
    json Command(std::vector<std::string> args) {
        // {"handle", "K1002"} becomes --user demo handle K1002, which makes the CLI log in first
        // and so print two reports.
        std::vector<std::string> full{"--user", "demo"};
        full.insert(full.end(), args.begin(), args.end());
        const std::vector<json> objects = Cli(full);
        EXPECT_EQ(objects.size(), 2u) << m_last.out;
        // The size is tested before objects[0] and objects[1] are read, since a vector does not
        // check its index.
        if (objects.size() != 2) return json::object();
        EXPECT_EQ(objects[0]["op"], "0201");
        EXPECT_EQ(objects[0]["result_code"], "0000");
        return objects[1];
    }
    // Both "ok" and the result code are needed: "ok" says only that the exchange completed, and a
    // refusal by the server also carries "ok": true, with another code than 0000.
    static void ExpectSuccess(const json& report, const char* op) {
        EXPECT_EQ(report["op"], op);
        EXPECT_EQ(report["ok"], true);
        EXPECT_EQ(report["result_code"], "0000") << report.dump();
        EXPECT_EQ(report["error_text"], "");
    }

    DevServerProcess m_server;
    // Filled by Cli() alone. Tests that call RunProgram themselves keep their result in a local
    // variable and leave this one as it was.
    ProgramResult m_last;
};

TEST_F(CliEndToEnd, VersionAndLogin) {
    std::vector<json> out = Cli({"version"});
    ASSERT_EQ(out.size(), 1u);
    ExpectSuccess(out[0], "0001");
    EXPECT_EQ(out[0]["version_flag"], "1");
    out = Cli({"version", "0.9.0.0"});
    // at() throws when the run printed nothing, which takes the place of a size check before this
    // line.
    EXPECT_EQ(out.at(0)["version_flag"], "0");

    out = Cli({"login", "demo"});
    ASSERT_EQ(out.size(), 1u);
    ExpectSuccess(out[0], "0201");
    // Token and server time are checked by their length only, 16 and 14 characters, as the time
    // differs from run to run.
    EXPECT_EQ(out[0]["login_token"].get<std::string>().size(), 16u);
    EXPECT_EQ(out[0]["popup_prefix"], "ad_in");
    EXPECT_EQ(out[0]["popup_index"], "1");
    EXPECT_EQ(out[0]["server_time"].get<std::string>().size(), 14u);
}

TEST_F(CliEndToEnd, QueriesReturnTheirFields) {
    // Each Command() is a process and a login of its own. The values are compared as texts because
    // the report carries numbers as JSON strings; the "3" of req_conf_count agrees with the three
    // pending requests below.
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
    // A JSON array compares element by element, so the order of the numbers counts too.
    EXPECT_EQ(transfer["transfer_nums"], json({"0212345678", "0311112222", "01055556666"}));

    const json pending = Command({"pending"});
    ExpectSuccess(pending, "0205");
    // This must stop the test on a mismatch, because the next line takes a reference to the first
    // element.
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
    // The change and the query that confirms it are separate CLI processes, so the new value can
    // only have come back from the server.
    ExpectSuccess(Command({"set-state", "0"}), "0207");
    EXPECT_EQ(Command({"state"})["now_status"], "0");
    ExpectSuccess(Command({"set-transfer", "031-111-2222"}), "0208");
    // The number was given with dashes and is shown without them: 031-111-2222 reads back as
    // 0311112222.
    EXPECT_EQ(Command({"state"})["cur_transfer_num"], "0311112222");
    ExpectSuccess(Command({"handle", "K1002"}), "0209");
    // Kept in a named variable because the loop runs over a reference into it; a temporary report
    // would be gone before the first pass.
    const json pending = Command({"pending"});
    for (const json& r : pending["requests"]) EXPECT_NE(r["req_key"], "K1002");
    const json completed = Command({"completed"});
    bool listed = false;
    for (const json& r : completed["requests"]) listed = listed || r["req_key"] == "K1002";
    EXPECT_TRUE(listed);
    // A refused change completes its exchange: exit 0, the code tells.
    const json refused = Command({"handle", "K1002"});
    EXPECT_EQ(refused["ok"], true);
    EXPECT_EQ(refused["result_code"], "9004");
}

TEST_F(CliEndToEnd, OnlyTheLoginCommandShowsTheToken) {
    const std::vector<json> reports = Cli({"--user", "demo", "state"});
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]["result_code"], "0000");
    EXPECT_FALSE(reports[0].contains("login_token")) << reports[0].dump();

    // Cli() always adds --json, so the text form is run directly.
    const ProgramResult text = RunProgram(
        kCliProgram,
        {"--server", "127.0.0.1:" + std::to_string(m_server.Port()), "--user", "demo", "pending"},
        {"TOLVEX_PASSWORD=" + kPassword});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("login: ok"), std::string::npos) << text.out;
    // Even the word is absent, not just the value. The login command below is the counterpart that
    // does print it.
    EXPECT_EQ(text.out.find("token"), std::string::npos) << text.out;

    const ProgramResult login = RunProgram(
        kCliProgram, {"--server", "127.0.0.1:" + std::to_string(m_server.Port()), "login", "demo"},
        {"TOLVEX_PASSWORD=" + kPassword});
    EXPECT_NE(login.out.find(", token "), std::string::npos) << login.out;
}

TEST_F(CliEndToEnd, PendingRowsLineUpWhateverTheKeysAndNumbers) {
    // A short key among the demo's, and numbers of 10 and 11 digits.
    TempFolder folder;
    const std::filesystem::path data = folder.Path() / "data.json";
    // The quotes in the pattern limit the change to the whole text "K1001". The unnamed stream is
    // destroyed at the end of this statement, which writes and closes the file before the server
    // below loads it.
    std::ofstream(data) << std::regex_replace(ReadFileText(kDemoDataFile), std::regex("\"K1001\""),
                                              "\"K1\"");
    // A second server is needed because the fixture's own has already loaded the unchanged demo
    // data.
    DevServerProcess server;
    ASSERT_TRUE(server.Start({"--listen", "127.0.0.1:0", "--data", data.string()}));
    const ProgramResult run = RunProgram(
        kCliProgram,
        {"--server", "127.0.0.1:" + std::to_string(server.Port()), "--user", "demo", "pending"},
        {"TOLVEX_PASSWORD=" + kPassword});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> rows;
    std::istringstream lines(run.out);
    // Only the request rows end in " min", so this filter drops the login line and whatever else
    // is printed.
    for (std::string line; std::getline(lines, line);)
        if (line.ends_with(" min")) rows.push_back(line);
    ASSERT_EQ(rows.size(), 3u) << run.out;
    // K1 with its five spaces is seven characters wide, the same as K1002 with two.
    EXPECT_NE(run.out.find("  K1     "), std::string::npos) << run.out;
    // Every column starts where it starts in the other rows.
    for (const std::string& row : rows) {
        // Equal length shows the last column lines up. The " 20" that opens the year finds the
        // date column, and no telephone number matches it, as those begin with 0.
        EXPECT_EQ(row.size(), rows[0].size()) << run.out;
        EXPECT_EQ(row.find(" 20"), rows[0].find(" 20")) << run.out;
    }
}

TEST_F(CliEndToEnd, WithoutAServerItSaysWhatItTriedAndWhatToDo) {
    // Nothing is expected to listen on port 1, so the connection is refused at once; 111 is
    // ECONNREFUSED on Linux. The fixture's server plays no part in this run.
    const ProgramResult run = RunProgram(kCliProgram, {"--server", "127.0.0.1:1", "version"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("version: failed: NetWork Connect Error code(111)"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("tolvex-cli: no server answers at 127.0.0.1:1; start one with "
                           "tolvex-devserver, or set TOLVEX_SERVER_IP/PORT\n"),
              std::string::npos)
        << run.err;
    // A request refused before it leaves says nothing of the server.
    Cli({"--user", "demo", "handle", "K&1"}, 1);
    EXPECT_EQ(m_last.err.find("no server answers"), std::string::npos) << m_last.err;
}

TEST_F(CliEndToEnd, FailuresExitWithOneAndNeverShowThePassword) {
    std::vector<json> out = Cli({"--user", "demo", "state"}, 1, "wrong-password");
    ASSERT_EQ(out.size(), 1u);  // the state query is not run
    EXPECT_EQ(out[0]["ok"], true);
    EXPECT_EQ(out[0]["result_code"], "0002");
    // The refusal is explained on standard error, while standard output holds just the login's
    // report.
    EXPECT_NE(m_last.err.find("login refused (0002"), std::string::npos);

    // Cli() would name the fixture's server, so this run gives its own address.
    const ProgramResult closed =
        RunProgram(kCliProgram, {"--server", "127.0.0.1:1", "--json", "version"});
    EXPECT_EQ(closed.exitCode, 1);
    const json failed = ParsedJson(closed.out, "tolvex-cli's output");
    EXPECT_EQ(failed["ok"], false);
    // rfind with position 0 looks at the start only, so a result of 0 means the text begins with
    // this message.
    EXPECT_EQ(failed["error_text"].get<std::string>().rfind("NetWork Connect Error code(111)", 0),
              0u);

    out = Cli({"--user", "demo", "handle", "K&1"}, 1);
    // The login succeeds and gives the first report. The key K&1 holds the character that
    // separates request fields, so the second report is a failure.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1]["ok"], false);
    EXPECT_NE(out[1]["error_text"].get<std::string>().find("Request Field Error"),
              std::string::npos);

    for (const auto& args : {std::vector<std::string>{"--verbose", "--user", "demo", "state"},
                             std::vector<std::string>{"--user", "demo", "pending"}}) {
        Cli(args);
        EXPECT_EQ(m_last.out.find(kPassword), std::string::npos);
        EXPECT_EQ(m_last.err.find(kPassword), std::string::npos);
    }
    // m_last is now the pending run. Finding its report proves the run had output, so the missing
    // password above is not just an empty stream.
    EXPECT_NE(m_last.out.find("\"op\":\"0205\""), std::string::npos);
}

TEST(CliUsage, UsageErrorsExitWithTwoAndNameTheProblem) {
    const struct {
        std::vector<std::string> args;
        const char* message;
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
        // A password is always given, because a missing one also ends with exit code 2 and could
        // hide which check stopped the run.
        const ProgramResult result = RunProgram(kCliProgram, c.args, {"TOLVEX_PASSWORD=x"});
        EXPECT_EQ(result.exitCode, 2) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("usage: tolvex-cli"), std::string::npos);
    }
    // The help says which commands log in; it goes to standard output.
    const ProgramResult help = RunProgram(kCliProgram, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    const size_t without = help.out.find("commands without a login:");
    const size_t with = help.out.find("commands that log in first");
    ASSERT_NE(without, std::string::npos) << help.out;
    ASSERT_NE(with, std::string::npos) << help.out;
    for (const char* command : {"version", "play-log", "multigame-log", "transaction-log"}) {
        // The two leading spaces match a command's own entry in the list. A command that is not
        // found gives npos, which is not below "with", and so fails the check.
        const size_t at = help.out.find(std::string("  ") + command);
        EXPECT_TRUE(at > without && at < with) << command;
    }
    for (const char* command : {"login USER", "state", "set-state", "handle"})
        EXPECT_GT(help.out.find(command, with), with) << command;

    // Without the variable and without a terminal there is no password to read.
    const ProgramResult noPassword = RunProgram(
        kCliProgram, {"--server", "127.0.0.1:1", "login", "demo"}, {}, {"TOLVEX_PASSWORD"});
    // Code 2 and not 1 shows that the password is looked for before any connection: nothing
    // answers at port 1, and a failed connection would have given 1.
    EXPECT_EQ(noPassword.exitCode, 2);
    EXPECT_NE(noPassword.err.find("set TOLVEX_PASSWORD or run on a terminal"), std::string::npos);
}

TEST(CliSettings, AnInvalidSettingIsNamedOnStandardErrorWithoutItsValue) {
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"TOLVEX_SERVER_IP", "300.1.2.3"},
        {"TOLVEX_SERVER_PORT", "71o6"},
        {"TOLVEX_CIPHER_KEY", "short-key-9137"},
    };
    // An invalid setting is reported and passed over. The exit code 1 below comes from the
    // connection to port 1, which is tried all the same.
    for (const auto& c : cases) {
        // Both output forms are run, since the value must appear in neither stream of either; "--"
        // fills the place of the option for the text form.
        for (const char* output : {"--json", "--"}) {
            const ProgramResult result =
                RunProgram(kCliProgram, {"--server", "127.0.0.1:1", output, "version"},
                           {std::string(c.name) + "=" + c.value});
            EXPECT_EQ(result.exitCode, 1) << result.err;
            EXPECT_NE(result.err.find(std::string(c.name) + " ignored"), std::string::npos)
                << result.err;
            EXPECT_EQ(result.err.find(c.value), std::string::npos) << result.err;
            EXPECT_EQ(result.out.find(c.value), std::string::npos) << result.out;
        }
    }
}

}  // namespace
