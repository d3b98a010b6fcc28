// The control channel end to end in the test process: commands over the real socket change
// what the server answers over TCP, refused commands change nothing, and the socket, its
// folder and its peers are checked as a private channel must be.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "devserver/DataFile.h"
#include "devserver/DevCipher.h"
#include "tests/devserver/ControlFixture.h"
#include "tests/devserver/RawClient.h"
#include "tests/support/ProjectFiles.h"

namespace {

constexpr const char* kToken = "TOKEN16CHARSXXXX";

// Everything of an account that a command could change.
std::string Picture(const DevAccount& account) {
    std::string strPicture =
        std::to_string(account.state) + "|" + std::to_string(account.money) + "|" +
        account.transferNum + "|" + std::to_string(account.promoteCount) + "|" +
        std::to_string(account.remainDBCount) + "|" + std::to_string(account.notiLimitCount) + "|" +
        std::to_string(account.passLimitTime) + "|" + std::to_string(account.threadInterval) + "|" +
        account.popupPrefix + "|" + account.popupIndex + "|" +
        std::to_string(account.newRequestsPerMinute) + "|";
    for (const std::string& strNum : account.transferNums) strPicture += strNum + ",";
    strPicture += "|";
    for (const DevCallRequest& request : account.pending) strPicture += request.key + ",";
    strPicture += "|";
    for (const DevCallRequest& request : account.completed) strPicture += request.key + ",";
    return strPicture;
}

class ControlChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strError;
        ASSERT_TRUE(LoadServiceModel(kDemoDataFile, Model(), strError)) << strError;
        // No arrivals while a test runs; a known token instead of a login.
        Model().EditAccount("demo", [](DevAccount& account) {
            account.newRequestsPerMinute = 0;
            account.loginToken = kToken;
        });
        ASSERT_TRUE(m_controlled.Start(strError)) << strError;
    }

    ServiceModel& Model() { return m_controlled.Server().Model(); }
    ControlReply Send(const std::string& strCommand) { return m_controlled.Send(strCommand); }
    std::string Exchange(const std::string& strRequest) {
        return RawExchange(m_controlled.Server().Port(), strRequest).strReply;
    }
    std::string Query(const std::string& strCode) {
        return Exchange(strCode + "&0000&demo&" + kToken + "&");
    }
    std::string Encrypted(const std::string& strCode, const std::string& strBody) {
        return strCode + "&" + m_cipher.EncryptHex(strBody);
    }

    CControlledServer m_controlled;
    DevCipher m_cipher{DevServer::DefaultKey()};
};

void ExpectOk(const ControlReply& reply, const std::string& strText = {}) {
    EXPECT_TRUE(reply.ok) << reply.text;
    EXPECT_EQ(reply.text, strText);
}

TEST_F(ControlChannelTest, SetFieldsShowInTheStateAndListReplies) {
    ExpectOk(Send("set money 4321"));
    ExpectOk(Send("set state 0"));
    ExpectOk(Send("set transfer_num 01055556666"));
    ExpectOk(Send("set remain_db_count 12"));
    ExpectOk(Send("set noti_limit_count 2"));
    ExpectOk(Send("set pass_limit_time 1"));
    ExpectOk(Send("set thread_interval 5 --user demo"));
    EXPECT_EQ(Query("0202"), "0000&ok&0&4321&01055556666&3&12&2&1&5");
    ExpectOk(Send(R"(set transfer_nums ["0212345678","0311112222"])"));
    EXPECT_EQ(Query("0204"), "0000&ok&0212345678&0311112222");
    ExpectOk(Send("set popup_prefix ad\\sin"));
    ExpectOk(Send("set new_requests_per_minute 0.5"));
    const DevAccount account = *Model().Account("demo");
    EXPECT_EQ(account.popupPrefix, "ad in");
    EXPECT_EQ(account.newRequestsPerMinute, 0.5);
}

TEST_F(ControlChannelTest, AddedRequestsArePendingUntilCompleted) {
    const ControlReply added = Send("add-request 01077778888 45");
    ASSERT_TRUE(added.ok) << added.text;
    const std::string& strKey = added.text;
    ASSERT_FALSE(strKey.empty());
    // The oldest comes first: 45 minutes is older than every pending request of the demo.
    const std::string strPending = Query("0205");
    EXPECT_EQ(strPending.rfind("0000&ok&" + strKey + "^", 0), 0u) << strPending;
    EXPECT_NE(strPending.find("^01077778888^45&K1001^"), std::string::npos) << strPending;
    EXPECT_EQ(Query("0202").substr(0, 22), "0000&ok&1&1250000&0212");
    EXPECT_NE(Query("0202").find("&4&48210&"), std::string::npos) << "four pending requests";

    ExpectOk(Send("complete " + strKey));
    EXPECT_EQ(Query("0205").find(strKey), std::string::npos);
    EXPECT_NE(Query("0206").find(strKey + "^"), std::string::npos);
    const ControlReply again = Send("complete " + strKey);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.text, "no pending request " + strKey + " of demo");
}

// A client on a clock of its own keeps the model on it: what arrives then is as old there.
TEST_F(ControlChannelTest, TheClockCommandSetsTheModelsDateAndNeverGoesBack) {
    ExpectOk(Send("set new_requests_per_minute 0"));
    const int64_t nAhead = Model().Now() + 3 * 3600;
    ExpectOk(Send("clock " + std::to_string(nAhead)));
    EXPECT_LE(std::abs(Model().Now() - nAhead), 1);
    const ControlReply added = Send("add-request 01055556666 3");
    ASSERT_TRUE(added.ok) << added.text;
    const std::string strKey = added.text;
    const DevAccount account = *Model().Account("demo");
    const auto request = std::find_if(account.pending.begin(), account.pending.end(),
                                      [&](const DevCallRequest& r) { return r.key == strKey; });
    ASSERT_NE(request, account.pending.end());
    EXPECT_EQ(Model().PassMinutes(*request), 3);
    ExpectOk(Send("clock " + std::to_string(nAhead - 7200)));
    EXPECT_GE(Model().Now(), nAhead);
}

TEST_F(ControlChannelTest, FaultsServeTheirCountThenTheModelAnswersAgain) {
    ExpectOk(Send("fault 0207 close 1"));
    const std::string strStop = Encrypted("0207", std::string("0000&demo&") + kToken + "&0&");
    const CRawExchange dropped = RawExchange(m_controlled.Server().Port(), strStop);
    EXPECT_TRUE(dropped.bClosedByServer);
    EXPECT_EQ(dropped.strReply, "");
    EXPECT_EQ(Model().Account("demo")->state, 1) << "a dropped request changes nothing";
    EXPECT_EQ(Exchange(strStop), "0000&ok");
    EXPECT_EQ(Model().Account("demo")->state, 0);

    ExpectOk(Send("fault 0001 reply 9999&under\\swork 2"));
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "9999&under work");
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "9999&under work");
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "0000&ok&1");

    ExpectOk(Send("fault 0210 oversize"));
    EXPECT_EQ(Query("0210").size(), 20000u);
    ExpectOk(Send("fault 0299 garbage 1"));
    EXPECT_NE(Exchange("0299&0000&demo&").find('\0'), std::string::npos);
    ExpectOk(Send("fault 0202 hold"));
    const CRawExchange held = RawExchange(m_controlled.Server().Port(),
                                          std::string("0202&0000&demo&") + kToken + "&", 300);
    EXPECT_FALSE(held.bClosedByServer);
    EXPECT_EQ(held.strReply, "");
    ExpectOk(Send("fault 0206 delay 400 1"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Query("0206").rfind("0000&ok&K0998^", 0), 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));

    ExpectOk(Send("clear-faults"));
    EXPECT_EQ(Query("0210"), "0000&ok&31204");
    EXPECT_EQ(Query("0202").rfind("0000&ok&0&", 0), 0u);
}

TEST_F(ControlChannelTest, ReceivedRequestsAreCountedAndReadBackDecryptedAndEscaped) {
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "0000&ok&1");
    Exchange(Encrypted("0201", "0000&demo&guess&"));
    Exchange(std::string("0001&0000&a\tb\\c") + '\x01' + "\r\n");
    ExpectOk(Send("requests 0001"), "2");
    ExpectOk(Send("requests 0201"), "1");
    ExpectOk(Send("requests 0207"), "0");
    ExpectOk(Send("request 0001 0"), "0001&0000&1.0.0.1");
    ExpectOk(Send("request 0001 1"), "0001&0000&a\\tb\\\\c\\x01\\r\\n");
    ExpectOk(Send("request 0201 0"), "0201&0000&demo&guess&");
    const ControlReply missing = Send("request 0201 1");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.text, "no request 1 of 0201 (1 received)");
}

TEST(ControlChannel, IndicesStayStableWhenOldRecordsDropOut) {
    CControlledServer controlled({.kept = 2});
    std::string strError;
    ASSERT_TRUE(controlled.Start(strError)) << strError;
    for (const char* pszVersion : {"1", "2", "3", "4"})
        RawExchange(controlled.Server().Port(), std::string("0001&0000&") + pszVersion);
    RawExchange(controlled.Server().Port(), "0299&0000&demo&");
    ExpectOk(controlled.Send("requests 0001"), "4");
    const ControlReply gone = controlled.Send("request 0001 2");
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.text.rfind("request 2 of 0001 is no longer kept", 0), 0u) << gone.text;
    ExpectOk(controlled.Send("request 0001 3"), "0001&0000&4");
    ExpectOk(controlled.Send("request 0299 0"), "0299&0000&demo&");
    EXPECT_EQ(controlled.Send("request 0001 4").text, "no request 4 of 0001 (4 received)");
    controlled.Server().ClearRequests();
    ExpectOk(controlled.Send("requests 0001"), "0");
}

TEST_F(ControlChannelTest, RefusedCommandsSayWhyAndChangeNothing) {
    const struct {
        const char* pszCommand;
        const char* pszReason;  // the start of the reply's reason
    } kCases[] = {
        {"", "empty command"},
        {" \t ", "empty command"},
        {"launch now", "unknown command launch; the commands: add-request, complete, set,"},
        {"SET money 1", "unknown command SET"},
        {"set money", "set takes FIELD VALUE [--user ID], not 1 arguments"},
        {"set money 1 2", "set takes FIELD VALUE"},
        {"set money 12abc", "money: must be a whole number from -9007199254740991 to"},
        {"set money 9007199254740992", "money: must be a whole number"},
        {"set money 1.5", "money: must be a whole number"},
        {"set state 2", "state: must be a whole number from 0 to 1"},
        {"set thread_interval -1", "thread_interval: must be a whole number from 0 to"},
        {"set new_requests_per_minute 61", "new_requests_per_minute: must be 0 or from"},
        {"set transfer_nums [1]", "transfer_nums[0]: must be a text"},
        {"set transfer_nums 0212345678", "transfer_nums: must be a list"},
        {"set user_id someone", "no field user_id can be set; the fields: state, money,"},
        {"set pending []", "no field pending can be set"},
        {"set money 1 --user ghost", "no account ghost"},
        {"set money 1 --user", "set takes FIELD VALUE"},
        {"set popup_prefix a\\q", "bad escape at byte 1 of a\\\\q"},
        {"add-request 01012345678 -1", "MINUTES_AGO must be a whole number from 0 to 52704000"},
        {"add-request 01012345678 52704001", "MINUTES_AGO must be a whole number"},
        {"add-request 010&1 3", "TEL must be a number (digits, without &, ^ or control"},
        {"add-request 010^1 3", "TEL must be a number"},
        {"add-request \\x01 3", "TEL must be a number"},
        // A number with no digit is no number to call back.
        {"add-request abc 3", "TEL must be a number (digits, without &, ^ or control"},
        {"add-request 01012345678", "add-request takes TEL MINUTES_AGO [--user ID], not 1"},
        {"complete NOPE", "no pending request NOPE of demo"},
        {"complete K0998", "no pending request K0998 of demo"},
        {"complete", "complete takes KEY"},
        {"fault 207 close", "an operation code is four digits, not 207"},
        {"fault 0203 close", "the server answers no code 0203"},
        {"fault 0207 explode", "no fault explode; the faults: close, hold, oversize, garbage"},
        {"fault 0207", "fault takes OP close|hold|oversize|garbage|delay MS|reply TEXT [TIMES]"},
        {"fault 0207 close 0", "TIMES must be a whole number from 1 to 1000000, not 0"},
        {"fault 0207 close 1 2", "fault close takes an optional TIMES"},
        {"fault 0207 delay", "fault delay takes MS and an optional TIMES"},
        {"fault 0207 delay 600001", "MS must be a whole number from 0 to 600000"},
        {"fault 0207 reply", "fault reply takes TEXT and an optional TIMES"},
        {"fault 0207 reply 0000&ok times", "TIMES must be a whole number"},
        {"fault 0207 reply \\x4", "bad escape at byte 0"},
        {"clear-faults now", "clear-faults takes no arguments, not 1 arguments"},
        {"requests", "requests takes OP"},
        {"requests abcd", "an operation code is four digits, not abcd"},
        {"request 0001 x", "N must be a whole number from 0 to"},
        {"request 0001 0", "no request 0 of 0001 (0 received)"},
        {"clock soon", "SECONDS must be a whole number from 0 to"},
        {"clock", "clock takes SECONDS"},
    };
    const std::string strBefore = Picture(*Model().Account("demo"));
    const std::string strStateBefore = Query("0202");
    for (const auto& item : kCases) {
        const ControlReply reply = Send(item.pszCommand);
        EXPECT_FALSE(reply.ok) << item.pszCommand;
        EXPECT_EQ(reply.text.rfind(item.pszReason, 0), 0u)
            << item.pszCommand << " -> " << reply.text;
        EXPECT_EQ(Picture(*Model().Account("demo")), strBefore) << item.pszCommand;
    }
    // No fault took hold either: every code is answered by the model.
    EXPECT_EQ(Query("0202"), strStateBefore);
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "0000&ok&1");
    EXPECT_EQ(Exchange(Encrypted("0207", std::string("0000&demo&") + kToken + "&1&")), "0000&ok");
}

TEST_F(ControlChannelTest, OneConnectionCarriesCommandsUntilALineIsTooLong) {
    const int nSocket = ConnectUnix(m_controlled.SocketPath());
    ASSERT_GE(nSocket, 0);
    const std::string strCommands = "set money 7\nrequests 0001\r\nbogus\n";
    ASSERT_EQ(send(nSocket, strCommands.data(), strCommands.size(), 0),
              static_cast<ssize_t>(strCommands.size()));
    const std::string strReplies = ReadLines(nSocket, 3);
    EXPECT_EQ(strReplies.substr(0, strReplies.find("bogus")), "ok\nok 0\nerror: unknown command ");
    EXPECT_EQ(Model().Account("demo")->money, 7);

    // A line of the limit is still a command; one byte more ends the connection.
    const std::string strLongest = std::string(kMaxControlLine, 'x') + "\n";
    send(nSocket, strLongest.data(), strLongest.size(), 0);
    EXPECT_EQ(ReadLines(nSocket, 1).rfind("error: unknown command xxx", 0), 0u);
    const std::string strTooLong(kMaxControlLine + 1, 'y');
    send(nSocket, strTooLong.data(), strTooLong.size(), MSG_NOSIGNAL);
    bool bClosed = false;
    EXPECT_EQ(ReadLines(nSocket, 2, &bClosed),
              "error: a command line is longer than 65536 bytes\n");
    EXPECT_TRUE(bClosed);
    close(nSocket);
    ExpectOk(Send("requests 0001"), "0");  // the server serves the next connection
}

// Whatever bytes a refusal echoes, its reply is one whole line with nothing a terminal
// would act on: an escape sequence or a NUL comes back escaped.
TEST_F(ControlChannelTest, RepliesEscapeWhatTheyEchoAndStayWhole) {
    const int nSocket = ConnectUnix(m_controlled.SocketPath());
    ASSERT_GE(nSocket, 0);
    const std::string strCommands = std::string("fault 0207 \x1b[31m x y\n") +
                                    std::string("fault 0207 a\0b x y\n", 19) +
                                    "fault 0207 \x7f \x1b]0;title\x07\n";
    ASSERT_EQ(send(nSocket, strCommands.data(), strCommands.size(), 0),
              static_cast<ssize_t>(strCommands.size()));
    EXPECT_EQ(ReadLines(nSocket, 3),
              "error: fault \\x1b[31m takes an optional TIMES\n"
              "error: fault a\\x00b takes an optional TIMES\n"
              "error: no fault \\x7f; the faults: close, hold, oversize, garbage, delay MS, reply "
              "TEXT\n");
    close(nSocket);
}

// Sixteen peers that send commands and never read their replies hold up nobody: a
// seventeenth is answered at once, and a stalled peer that reads again gets every reply.
TEST_F(ControlChannelTest, PeersThatNeverReadCostOnlyTheirOwnConnections) {
    constexpr int kStalled = 16;
    constexpr size_t kCommands = 4000;  // some 400 KB of replies each, more than a socket holds
    std::string strCommands;
    for (size_t i = 0; i < kCommands; ++i) strCommands += "x\n";
    std::vector<int> vtStalled;
    for (int i = 0; i < kStalled; ++i) {
        const int nSocket = ConnectUnix(m_controlled.SocketPath());
        ASSERT_GE(nSocket, 0);
        ASSERT_EQ(send(nSocket, strCommands.data(), strCommands.size(), 0),
                  static_cast<ssize_t>(strCommands.size()));
        vtStalled.push_back(nSocket);
    }
    ExpectOk(SendControlCommand(m_controlled.SocketPath(), "set money 17", 3000));
    EXPECT_EQ(Model().Account("demo")->money, 17);

    // The first of them reads at last: all its replies, in order.
    std::string strReplies = ReadLines(vtStalled.front(), kCommands);
    size_t nLines = 0;
    for (size_t nAt = 0;
         (nAt = strReplies.find("error: unknown command x;", nAt)) != std::string::npos; ++nAt)
        ++nLines;
    EXPECT_EQ(nLines, kCommands);
    for (const int nSocket : vtStalled) close(nSocket);
}

// Past the bound on connections a peer is told so and closed.
TEST_F(ControlChannelTest, PeersPastTheBoundAreToldSo) {
    std::vector<int> vtOpen;
    for (size_t i = 0; i < kMaxControlConnections; ++i) {
        vtOpen.push_back(ConnectUnix(m_controlled.SocketPath()));
        ASSERT_GE(vtOpen.back(), 0);
    }
    const ControlReply refused = Send("clear-faults");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.text, "too many control connections (64)");
    for (const int nSocket : vtOpen) close(nSocket);
}

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

TEST(ControlServer, MakesItsFolderPrivateAndItsSocketTheUsersOnly) {
    CControlledServer controlled;
    std::string strError;
    ASSERT_TRUE(controlled.Start(strError)) << strError;
    const std::filesystem::path socket = controlled.SocketPath();
    EXPECT_EQ(ModeOf(socket.parent_path()) & 07777, 0700u);
    EXPECT_TRUE(S_ISSOCK(ModeOf(socket)));
    EXPECT_EQ(ModeOf(socket) & 07777, 0600u);
    controlled.Control().Stop();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(socket)));
}

TEST(ControlServer, RefusesPlacesOthersCouldReachAndWhatIsNoSocket) {
    TempFolder folder;
    const std::filesystem::path open = folder.Path() / "open";
    std::filesystem::create_directory(open);
    chmod(open.c_str(), 0750);
    const std::filesystem::path file = folder.Path() / "file";
    std::ofstream(file) << "keep";
    const std::filesystem::path link = folder.Path() / "link";
    std::filesystem::create_directory_symlink(open, link);
    const struct {
        std::string strPath;
        std::string strReason;
    } kCases[] = {
        {(open / "s.sock").string(),
         "the control folder " + open.string() +
             " is open to its group or others (mode 0750); it must be 0700"},
        {file.string(), file.string() + " exists and is no socket"},
        {(file / "s.sock").string(), "the control folder " + file.string() + " is no folder"},
        {(link / "s.sock").string(), "the control folder " + link.string() + " is no folder"},
        {(folder.Path() / "missing" / "deeper" / "s.sock").string(),
         "cannot make the control folder"},
        {(folder.Path() / std::string(120, 'n')).string(), "control socket path empty or longer"},
    };
    for (const auto& item : kCases) {
        ControlServer control;
        std::string strError;
        EXPECT_FALSE(control.Start(
            item.strPath, [](const std::string&) { return std::string("ok"); },
            [](const std::string&) {}, &strError))
            << item.strPath;
        EXPECT_EQ(strError.rfind(item.strReason, 0), 0u) << strError;
    }
    EXPECT_TRUE(std::filesystem::is_empty(open));
    std::ifstream kept(file);
    std::string strKept;
    kept >> strKept;
    EXPECT_EQ(strKept, "keep");
}

TEST(ControlServer, ReplacesASocketLeftBehindButNotALiveOne) {
    CControlledServer controlled;
    std::string strError;
    ASSERT_TRUE(controlled.Start(strError)) << strError;
    ControlServer second;
    const auto echo = [](const std::string& strLine) { return "ok " + strLine; };
    EXPECT_FALSE(second.Start(
        controlled.SocketPath(), echo, [](const std::string&) {}, &strError));
    EXPECT_EQ(strError, "another server listens on " + controlled.SocketPath());
    ExpectOk(controlled.Send("requests 0001"), "0");

    // A socket whose server ended without removing it.
    controlled.Control().Stop();
    const int nStale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, controlled.SocketPath().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(nStale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(nStale);
    ASSERT_TRUE(second.Start(
        controlled.SocketPath(), echo, [](const std::string&) {}, &strError))
        << strError;
    ExpectOk(SendControlCommand(controlled.SocketPath(), "requests 0001"), "requests 0001");
}

TEST(ControlServer, RefusesAFolderOfAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    TempFolder folder;
    const std::filesystem::path theirs = folder.Path() / "theirs";
    std::filesystem::create_directory(theirs);
    chmod(theirs.c_str(), 0700);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    ControlServer control;
    std::string strError;
    EXPECT_FALSE(control.Start((theirs / "s.sock").string(),
                               [](const std::string&) { return std::string("ok"); },
                               [](const std::string&) {}, &strError));
    EXPECT_EQ(strError, "the control folder " + theirs.string() +
                            " belongs to uid 65534, not to this user (uid 0)");
}

// The file modes keep other users out; the peer check holds even where they do not.
TEST_F(ControlChannelTest, RefusesAPeerOfAnotherUserEvenWhereTheModesLetItIn) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run a peer as another user";
    const std::filesystem::path socket = m_controlled.SocketPath();
    chmod(socket.parent_path().c_str(), 0755);
    chmod(socket.c_str(), 0666);
    chmod(m_controlled.Folder().c_str(), 0755);
    const std::string strSocket = socket.string();  // nothing is allocated after the fork
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Only plain system calls here: the parent has threads.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        const int nSocket = ConnectUnix(strSocket);
        if (nSocket < 0) _exit(11);
        // The server may refuse and close before the command goes out: the refusal is still
        // there to read, so a failed send (without the signal) is no failure of the test.
        const char szCommand[] = "set money 1\n";
        send(nSocket, szCommand, sizeof szCommand - 1, MSG_NOSIGNAL);
        char buffer[256] = {};
        size_t nRead = 0;
        for (ssize_t n; nRead < sizeof buffer - 1 &&
                        (n = recv(nSocket, buffer + nRead, sizeof buffer - 1 - nRead, 0)) > 0;)
            nRead += static_cast<size_t>(n);
        const char szRefusal[] = "error: the control channel serves only uid 0\n";
        _exit(std::strcmp(buffer, szRefusal) == 0 ? 0 : 13);
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 0) << "10 setuid, 11 connect, 13 another reply";
    EXPECT_EQ(Model().Account("demo")->money, 1250000);
    const std::vector<std::string> vtLog = m_controlled.ControlLog();
    ASSERT_EQ(vtLog.size(), 1u);
    EXPECT_EQ(vtLog[0], "devserver: control connection of uid 65534 refused");
}

}  // namespace

namespace {

// A request counts when it arrives, not when it is answered: a delay fault no longer
// hides it; and the log has a line for the request, for the fault and for the command.
TEST_F(ControlChannelTest, ARequestIsRecordedWhenItArrivesAndEachStepIsLogged) {
    ExpectOk(Send("fault 0202 delay 3000"));
    std::thread client([&] { Query("0202"); });
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        seen = Send("requests 0202").text == "1";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(seen) << "the delayed request was not counted before its answer";
    client.join();
    const std::vector<std::string> lines = m_controlled.Server().LogLines();
    const auto logged = [&lines](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line == text; });
    };
    EXPECT_TRUE(logged("devserver: control: fault 0202 delay 3000 -> ok"));
    EXPECT_TRUE(logged("devserver: fault on 0202: delayed 3000 ms"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("devserver: request 0202 received (");
    }));
    // The answer is kept with the request once it is sent.
    EXPECT_NE(Send("request 0202 0").text, "");
}

}  // namespace
