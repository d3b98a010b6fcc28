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

ProgramResult Control(const std::string& socketPath, const std::vector<std::string>& words) {
    // Each word stays an argument of its own, so {"requests", "0001"} runs the program as control,
    // the path, requests, 0001.
    std::vector<std::string> args{"control", socketPath};
    args.insert(args.end(), words.begin(), words.end());
    return RunProgram(DevServerProcess::kProgram, args);
}

TEST(ControlProgram, DrivesTheServerItStartedWithAndRemovesTheSocketOnSignals) {
    // Each signal gets its own folder and process, so the second round cannot lean on a socket or
    // data left by the first.
    for (int signal : {SIGTERM, SIGINT}) {
        TempFolder folder;
        // The test does not create the run folder itself, unlike the open folder in the unsafe
        // path test below.
        const std::string socketPath = (folder.Path() / "run" / "control.sock").string();
        DevServerProcess server;
        ASSERT_TRUE(server.Start(
            {"--listen", "127.0.0.1:0", "--data", kDemoDataFile, "--control", socketPath}));
        ASSERT_NE(server.Port(), 0);

        const ProgramResult added = Control(socketPath, {"add-request", "01012345678", "3"});
        EXPECT_EQ(added.exitCode, 0) << added.err;
        // regex_match has to cover the whole output: "R12\n" passes, while a second line or a
        // missing line break fails.
        EXPECT_TRUE(std::regex_match(added.out, std::regex("R[0-9]+\n"))) << added.out;
        // The words are joined with spaces into one command.
        const ProgramResult faulted =
            Control(socketPath, {"fault", "0001", "reply", "0000&ok&0", "1"});
        EXPECT_EQ(faulted.exitCode, 0) << faulted.err;
        EXPECT_EQ(faulted.out, "");
        // The fault was set with a count of 1, so this exchange uses it up and gets the canned
        // reply ending in 0; the next one gets the server's own reply ending in 1.
        EXPECT_EQ(RawExchange(server.Port(), "0001&0000&1.0.0.1").reply, "0000&ok&0");
        EXPECT_EQ(RawExchange(server.Port(), "0001&0000&1.0.0.1").reply, "0000&ok&1");
        // Two, because the exchange answered by the fault is counted just like the normal one.
        const ProgramResult counted = Control(socketPath, {"requests", "0001"});
        EXPECT_EQ(counted.exitCode, 0);
        EXPECT_EQ(counted.out, "2\n");

        // A command the server refuses gives status 1 with the reason on stderr alone, so a script
        // reading stdout never takes an error for a result. The bounds are plus and minus 2^53 -
        // 1, the range in which a double holds every whole number exactly.
        const ProgramResult refused = Control(socketPath, {"set", "money", "lots"});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err,
                  "tolvex-devserver: money: must be a whole number from -9007199254740991 to "
                  "9007199254740991\n");

        EXPECT_EQ(server.Stop(signal), 0);
        // symlink_status does not follow links, so even a dangling link left at the path would
        // count as existing.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(socketPath)));
    }
}

TEST(ControlProgram, ExitStatusIsTwoForUsageAndOneWithoutAServer) {
    TempFolder folder;
    const std::string socketPath = (folder.Path() / "none.sock").string();
    const ProgramResult unreached = Control(socketPath, {"requests", "0001"});
    EXPECT_EQ(unreached.exitCode, 1);
    // rfind with position 0 is a prefix test; whatever follows the path, such as a system reason,
    // is left open.
    EXPECT_EQ(unreached.err.rfind("tolvex-devserver: cannot reach " + socketPath, 0), 0u)
        << unreached.err;
    // First the path and the command are both absent, then only the command; either is a usage
    // error, status 2, as opposed to the 1 of a server that cannot be reached.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"control"}, {"control", socketPath}}) {
        const ProgramResult usage = RunProgram(DevServerProcess::kProgram, args);
        EXPECT_EQ(usage.exitCode, 2);
        EXPECT_NE(usage.err.find("usage: tolvex-devserver"), std::string::npos);
    }
}

TEST(ControlProgram, DoesNotStartOnAnUnsafeControlPath) {
    TempFolder folder;
    const std::filesystem::path open = folder.Path() / "open";
    std::filesystem::create_directory(open);
    // The mode given by create_directory depends on the umask; under 077 the folder would come out
    // as 0700 and not be refused. Setting it outright also fixes the 0755 quoted in the expected
    // message.
    chmod(open.c_str(), 0755);
    const ProgramResult result =
        RunProgram(DevServerProcess::kProgram, {"--listen", "127.0.0.1:0", "--data", kDemoDataFile,
                                                "--control", (open / "control.sock").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "") << "it never listened";
    EXPECT_EQ(result.err, "tolvex-devserver: the control folder " + open.string() +
                              " is open to its group or others (mode 0755); it must be 0700\n");
}

TEST(ControlProgram, HelpNamesTheOptionAndEveryCommand) {
    const ProgramResult help = RunProgram(DevServerProcess::kProgram, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Plain substring checks, so the help text may be laid out freely as long as these spellings
    // stay; the last one is a backslash followed by s.
    for (const char* word : {"--control PATH", "control PATH COMMAND", "add-request TEL",
                             "complete KEY", "set FIELD VALUE", "fault OP", "clear-faults",
                             "requests OP", "request OP N", "clock SECONDS", "--user ID", "\\s"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

}  // namespace
