// tolvex-devserver as a program: it reports its port, serves, and stops cleanly on a signal.
#include <gtest/gtest.h>

#include "devserver/PasswordHash.h"
#include "tests/devserver/ProgramRunner.h"
#include "tests/devserver/RawClient.h"

namespace {

const std::string kDemoData = TOLVEX_SOURCE_DIR "/devserver/demo-data.json";

TEST(DevServerProgram, ServesTheDemoDataAndStopsOnSignals) {
    for (int nSignal : {SIGTERM, SIGINT}) {
        CDevServerProcess server;
        ASSERT_TRUE(server.Start({"--listen", "127.0.0.1:0", "--data", kDemoData}));
        ASSERT_NE(server.Port(), 0);
        EXPECT_EQ(RawExchange(server.Port(), "0001&0000&1.0.0.1").strReply, "0000&ok&1");
        const uint16_t nPort = server.Port();
        EXPECT_EQ(server.Stop(nSignal), 0);
        EXPECT_FALSE(RawExchange(nPort, "0001&0000&1.0.0.1").bConnected);
    }
}

TEST(DevServerProgram, RefusesUsageErrorsAndNonLoopbackAddresses) {
    const std::vector<std::vector<std::string>> cases = {
        {"--listen", "0.0.0.0:7106", "--data", kDemoData},
        {"--listen", "192.168.1.10:7106", "--data", kDemoData},
        {"--listen", "127.0.0.1:99999", "--data", kDemoData},
        {"--listen", "127.0.0.1:0"},
        {"--data", kDemoData},
        {"--verbose"},
    };
    for (const auto& vtArgs : cases) {
        const CProgramResult result = RunProgram(CDevServerProcess::kProgram, vtArgs);
        EXPECT_EQ(result.nExit, 2) << vtArgs[0] << " " << (vtArgs.size() > 1 ? vtArgs[1] : "");
        EXPECT_NE(result.strErr.find("usage: tolvex-devserver"), std::string::npos);
    }
    const CProgramResult missing =
        RunProgram(CDevServerProcess::kProgram,
                   {"--listen", "127.0.0.1:0", "--data", "/nonexistent/data.json"});
    EXPECT_EQ(missing.nExit, 1);
    EXPECT_NE(missing.strErr.find("/nonexistent/data.json: cannot be opened"), std::string::npos);
}

TEST(DevServerProgram, HashesAPasswordForTheDataFile) {
    const CProgramResult result = RunProgram(CDevServerProcess::kProgram, {"--hash-password"},
                                             {"TOLVEX_PASSWORD=new-secret"});
    EXPECT_EQ(result.nExit, 0);
    EXPECT_EQ(result.strOut.rfind("pbkdf2-sha256$", 0), 0u);
    EXPECT_EQ(result.strOut.find("new-secret"), std::string::npos);
    EXPECT_TRUE(CheckPassword("new-secret", result.strOut.substr(0, result.strOut.find('\n'))));
}

}  // namespace
