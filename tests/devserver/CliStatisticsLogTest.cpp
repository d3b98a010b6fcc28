// tolvex-cli sends the statistics logs without a login: against a server that has no account
// at all, with no password anywhere, and with --user given as well.
#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "devserver/DevServer.h"
#include "tests/devserver/ProgramRunner.h"
#include "tests/support/ParsedJson.h"
#include "tests/support/ProjectFiles.h"

namespace {

using nlohmann::json;

std::string Local(time_t t, const char* format) {
    tm local{};
    localtime_r(&t, &local);
    char sz[16];
    std::strftime(sz, sizeof(sz), format, &local);
    return sz;
}

class CliStatisticsLog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.Start());
        for (const char* code : {"8002", "8006", "8101"})
            m_server.AddFault(code, FaultPlan::Reply("0000&logged"));
    }

    // Runs the CLI with no password in its environment and no terminal, and returns the
    // one request the server received (empty when there was not exactly one).
    std::string Send(std::vector<std::string> args) {
        args.insert(args.begin(), {"--server", "127.0.0.1:" + std::to_string(m_server.Port())});
        m_server.ClearRequests();
        m_before = std::time(nullptr);
        m_last = RunProgram(kCliProgram, args, {}, {"TOLVEX_PASSWORD"});
        m_after = std::time(nullptr);
        EXPECT_EQ(m_last.exitCode, 0) << m_last.err;
        const std::vector<DevRequestRecord> records = m_server.Requests();
        EXPECT_EQ(records.size(), 1u);
        return records.size() == 1 ? records[0].raw : std::string();
    }

    // The play log carries the date and time of its sending: any second of the run.
    bool IsPlayLog(const std::string& sent, const std::string& head,
                   const std::string& tail) const {
        for (time_t t = m_before; t <= m_after; ++t) {
            if (sent == head + Local(t, "%Y%m%d") + "&" + Local(t, "%H%M%S") + "&" + tail)
                return true;
        }
        return false;
    }

    DevServer m_server;  // no account: a login would be refused
    ProgramResult m_last;
    time_t m_before = 0;
    time_t m_after = 0;
};

TEST_F(CliStatisticsLog, SendsEachLogAloneWithoutALogin) {
    const std::string items(60, '0');
    // Statistics id and device fields are empty; language and version are the defaults.
    for (const std::vector<std::string>& user :
         {std::vector<std::string>{}, std::vector<std::string>{"--user", "demo"}}) {
        std::vector<std::string> args = user;
        args.insert(args.end(), {"play-log", "8002", "t1", "t2", "t3"});
        const std::string play = Send(args);
        EXPECT_TRUE(IsPlayLog(play, "8002&0000&&t1&t2&t3&&" + items + "&", "&&&ko&1.0.0.1&"))
            << play;
        EXPECT_EQ(m_last.out, "play-log: ok\n");

        args = user;
        args.insert(args.end(), {"--json", "multigame-log", "1", "2", "4", "5", "6", "7"});
        EXPECT_EQ(Send(args), "8006&0000&&1&2&&4&5&6&7&1&");
        const json report = ParsedJson(m_last.out, "tolvex-cli's output");
        EXPECT_EQ(report, json({{"op", "8006"},
                                {"ok", true},
                                {"result_code", "0000"},
                                {"result_text", "logged"},
                                {"error_text", ""}}));

        args = user;
        args.insert(args.end(), {"transaction-log", "v1", "v2"});
        EXPECT_EQ(Send(args), "8101&0000&&v1&v2&");
        EXPECT_EQ(m_last.out, "transaction-log: ok\n");
        EXPECT_EQ(m_last.err, "");
    }
}

TEST_F(CliStatisticsLog, ReportsARefusalAndAFailedExchange) {
    m_server.ClearFaults();
    m_server.AddFault("8101", FaultPlan::Reply("1234&busy"));
    EXPECT_EQ(Send({"transaction-log", "v1", "v2"}), "8101&0000&&v1&v2&");
    EXPECT_EQ(m_last.out, "transaction-log: refused: 1234 busy\n");

    const uint16_t port = m_server.Port();
    m_server.Stop();
    const ProgramResult failed = RunProgram(kCliProgram,
                                            {"--server", "127.0.0.1:" + std::to_string(port),
                                             "--json", "play-log", "8001", "a", "b", "c"},
                                            {}, {"TOLVEX_PASSWORD"});
    EXPECT_EQ(failed.exitCode, 1);
    const json report = ParsedJson(failed.out, "tolvex-cli's output");
    EXPECT_EQ(report["op"], "8001");
    EXPECT_EQ(report["ok"], false);
    EXPECT_EQ(report["error_text"].get<std::string>().rfind("NetWork Connect Error", 0), 0u);
}

}  // namespace
