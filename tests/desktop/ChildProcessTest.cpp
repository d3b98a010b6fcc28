// The runner's child processes: what a start that fails says, the status and output of
// one that runs, the signals and descriptors it starts with, and its end with the thread
// that started it (the parent-death signal that also ends it with a killed runner).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "platform/desktop/runner/ChildProcess.h"
#include "tests/support/FileText.h"

namespace {

namespace fs = std::filesystem;
using desktop::ChildProcess;

constexpr double kBound = 60;  // against a hang, never reached

// Leaves env and keptFd at their defaults; a test that needs env sets it on the returned command.
ChildProcess::Command Program(std::vector<std::string> args, std::string folder = "",
                              std::string output = "") {
    ChildProcess::Command command;
    command.args = std::move(args);
    command.folder = std::move(folder);
    command.output = std::move(output);
    return command;
}

// Gives each test a fresh folder of its own and removes it with its contents afterwards.
class ChildProcessTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tolvex-child-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern holds the real name only after this
        // call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_F(ChildProcessTest, AStartThatFailsSaysWhichPartFailed) {
    const std::string missing = (folder_ / "missing").string();
    const struct {
        ChildProcess::Command command;
        std::string error;
    } cases[] = {
        {Program({"tolvex-no-such-program"}),
         "cannot start tolvex-no-such-program: not found on PATH"},
        {Program({missing + "/program"}),
         "cannot start " + missing + "/program: No such file or directory"},
        {Program({"true"}, missing), "cannot start true: its folder " + missing + ": No such file"},
        {Program({"true"}, "", missing + "/out.log"),
         "cannot start true: its output " + missing + "/out.log: No such file"},
        {Program({}), "no program to start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        ChildProcess child;
        std::string error;
        EXPECT_FALSE(child.Start(c.command, error));
        // Compares the beginning only: two of the expected texts stop at "No such file", before
        // the rest of the system's message.
        EXPECT_TRUE(error.starts_with(c.error)) << error;
        EXPECT_FALSE(child.IsRunning());
    }
}

TEST_F(ChildProcessTest, RunsInItsFolderWithItsEnvironmentAndGivesItsStatusAndOutput) {
    ChildProcess child;
    // Writes one line to each of standard output and standard error, so the one file shows that
    // both are redirected, and exits with a status that neither success nor a signal would give.
    auto command =
        Program({"sh", "-c", "echo \"$TOLVEX_CHILD_TEST\" \"$(pwd)\"; echo oops >&2; exit 3"},
                folder_.string(), (folder_ / "out.log").string());
    command.env = {"TOLVEX_CHILD_TEST=set"};
    std::string error;
    ASSERT_TRUE(child.Start(command, error)) << error;
    EXPECT_EQ(child.Wait(kBound), 3);
    // The temporary folder may be reached through a symbolic link, which pwd can print resolved,
    // hence the canonical path.
    EXPECT_EQ(ReadFileText(folder_ / "out.log"),
              "set " + fs::canonical(folder_).string() + "\noops\n");
}

TEST_F(ChildProcessTest, StartsWithTheSignalsItsParentBlocksOrIgnoresAtTheirDefault) {
    // A blocked signal mask and an ignored signal both survive fork and exec, so without a reset
    // in the child SIGTERM would have no effect on sleep. The test sets up both in the parent
    // before it starts the child.
    sigset_t term, before;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &before);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTERM, &ignore, &previous);
    ChildProcess child;
    std::string error;
    const bool started = child.Start(Program({"sleep", "60"}), error);
    // Put back before the assertion below, which returns from the test on failure and would leave
    // the test process ignoring and blocking SIGTERM for the cases after it.
    sigaction(SIGTERM, &previous, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(started) << error;
    // SIGTERM ends it at once; a child that kept the mask would wait for the SIGKILL.
    child.Stop();
    // Wait(0) allows no more time, so Stop must already have seen the end. With SIGTERM as 15 the
    // status is 143; an end by SIGKILL would give 137 and fail.
    EXPECT_EQ(child.Wait(0), 128 + SIGTERM);
}

TEST_F(ChildProcessTest, KeepsOpenOnlyTheDescriptorItIsHanded) {
    // Both descriptors are opened to close on exec, so the kept one stays open in the child only
    // if the start clears that flag there.
    const int kept = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int other = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(kept, 0);
    ASSERT_GE(other, 0);
    ChildProcess child;
    ChildProcess::Command command;
    // The shell exits with 0 only if the kept number is open and the other is not; either mistake
    // gives another status.
    command.args = {"sh", "-c",
                    "test -e /proc/self/fd/" + std::to_string(kept) +
                        " && ! test -e /proc/self/fd/" + std::to_string(other)};
    command.keptFd = kept;
    std::string error;
    ASSERT_TRUE(child.Start(command, error)) << error;
    EXPECT_EQ(child.Wait(kBound), 0);
    // Handed on in the child only: here it still closes on exec.
    EXPECT_EQ(fcntl(kept, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    close(kept);
    close(other);
}

TEST_F(ChildProcessTest, EndsWhenTheThreadThatStartedItEnds) {
    ChildProcess child;
    std::string error;
    bool started = false;
    // The join ends the starting thread as soon as Start has returned. Linux ties the parent-death
    // signal to the thread that created the child, not to the whole process, so this alone must
    // kill the sleep. After the join, started and error can be read without a lock.
    std::thread([&] { started = child.Start(Program({"sleep", "60"}), error); }).join();
    ASSERT_TRUE(started) << error;
    // 128 + 9 = 137: killed by the signal, where a sleep that ran to its end would give 0.
    EXPECT_EQ(child.Wait(kBound), 128 + SIGKILL);
}

}  // namespace
