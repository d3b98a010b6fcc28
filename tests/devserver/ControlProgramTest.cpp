// tolvex-devserver's control channel as a program: the server takes commands on its socket
// and removes it when it stops, refuses an unsafe place for it, and the control command's
// exit status tells ok, error and usage apart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "tests/devserver/ProgramRunner.h"
#include "tests/devserver/RawClient.h"
#include "tests/engine/TempFolder.h"
#include "tests/support/ProjectFiles.h"

namespace {

CProgramResult Control(const std::string& strSocket, const std::vector<std::string>& vtWords) {
    std::vector<std::string> vtArgs{"control", strSocket};
    vtArgs.insert(vtArgs.end(), vtWords.begin(), vtWords.end());
    return RunProgram(CDevServerProcess::kProgram, vtArgs);
}

TEST(ControlProgram, DrivesTheServerItStartedWithAndRemovesTheSocketOnSignals) {
    for (int nSignal : {SIGTERM, SIGINT}) {
        TempFolder folder;
        const std::string strSocket = (folder.Path() / "run" / "control.sock").string();
        CDevServerProcess server;
        ASSERT_TRUE(server.Start(
            {"--listen", "127.0.0.1:0", "--data", kDemoDataFile, "--control", strSocket}));
        ASSERT_NE(server.Port(), 0);

        const CProgramResult added = Control(strSocket, {"add-request", "01012345678", "3"});
        EXPECT_EQ(added.nExit, 0) << added.strErr;
        EXPECT_TRUE(std::regex_match(added.strOut, std::regex("R[0-9]+\n"))) << added.strOut;
        // The words are joined with spaces into one command.
        const CProgramResult faulted =
            Control(strSocket, {"fault", "0001", "reply", "0000&ok&0", "1"});
        EXPECT_EQ(faulted.nExit, 0) << faulted.strErr;
        EXPECT_EQ(faulted.strOut, "");
        EXPECT_EQ(RawExchange(server.Port(), "0001&0000&1.0.0.1").strReply, "0000&ok&0");
        EXPECT_EQ(RawExchange(server.Port(), "0001&0000&1.0.0.1").strReply, "0000&ok&1");
        const CProgramResult counted = Control(strSocket, {"requests", "0001"});
        EXPECT_EQ(counted.nExit, 0);
        EXPECT_EQ(counted.strOut, "2\n");

        const CProgramResult refused = Control(strSocket, {"set", "money", "lots"});
        EXPECT_EQ(refused.nExit, 1);
        EXPECT_EQ(refused.strOut, "");
        EXPECT_EQ(refused.strErr,
                  "tolvex-devserver: money: must be a whole number from -9007199254740991 to "
                  "9007199254740991\n");

        EXPECT_EQ(server.Stop(nSignal), 0);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(strSocket)));
    }
}

TEST(ControlProgram, ExitStatusIsTwoForUsageAndOneWithoutAServer) {
    TempFolder folder;
    const std::string strSocket = (folder.Path() / "none.sock").string();
    const CProgramResult unreached = Control(strSocket, {"requests", "0001"});
    EXPECT_EQ(unreached.nExit, 1);
    EXPECT_EQ(unreached.strErr.rfind("tolvex-devserver: cannot reach " + strSocket, 0), 0u)
        << unreached.strErr;
    for (const std::vector<std::string>& vtArgs :
         std::vector<std::vector<std::string>>{{"control"}, {"control", strSocket}}) {
        const CProgramResult usage = RunProgram(CDevServerProcess::kProgram, vtArgs);
        EXPECT_EQ(usage.nExit, 2);
        EXPECT_NE(usage.strErr.find("usage: tolvex-devserver"), std::string::npos);
    }
}

TEST(ControlProgram, DoesNotStartOnAnUnsafeControlPath) {
    TempFolder folder;
    const std::filesystem::path open = folder.Path() / "open";
    std::filesystem::create_directory(open);
    chmod(open.c_str(), 0755);
    const CProgramResult result =
        RunProgram(CDevServerProcess::kProgram, {"--listen", "127.0.0.1:0", "--data", kDemoDataFile,
                                                 "--control", (open / "control.sock").string()});
    EXPECT_EQ(result.nExit, 1);
    EXPECT_EQ(result.strOut, "") << "it never listened";
    EXPECT_EQ(result.strErr, "tolvex-devserver: the control folder " + open.string() +
                                 " is open to its group or others (mode 0755); it must be 0700\n");
}

TEST(ControlProgram, HelpNamesTheOptionAndEveryCommand) {
    const CProgramResult help = RunProgram(CDevServerProcess::kProgram, {"--help"});
    EXPECT_EQ(help.nExit, 0);
    for (const char* pszWord : {"--control PATH", "control PATH COMMAND", "add-request TEL",
                                "complete KEY", "set FIELD VALUE", "fault OP", "clear-faults",
                                "requests OP", "request OP N", "clock SECONDS", "--user ID", "\\s"})
        EXPECT_NE(help.strOut.find(pszWord), std::string::npos) << pszWord;
}

}  // namespace
