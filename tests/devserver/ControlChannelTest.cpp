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
#include "tests/support/FileText.h"
#include "tests/support/ProjectFiles.h"

namespace {

// Runs the development server inside the test process and drives it from two sides: commands go
// over the Unix control socket, requests over TCP, and the results are compared with the replies
// and with the model itself. The fixture loads the demo data, plants this token and only then
// starts the server, so Query() can ask for account data without a login. Later tests use a
// ControlServer with less around it to check where the socket may be placed, who may connect and
// what happens to a socket left behind. Two of them need root and are skipped otherwise.
constexpr const char* kToken = "TOKEN16CHARSXXXX";

// Everything of an account that a command could change.
std::string Picture(const DevAccount& account) {
    // Two pictures are compared as one text, so a field that a command can set must be added here,
    // or the test of refused commands would not notice it changing. The per-minute rate is written
    // with the six decimals of std::to_string.
    std::string picture =
        std::to_string(account.state) + "|" + std::to_string(account.money) + "|" +
        account.transferNum + "|" + std::to_string(account.promoteCount) + "|" +
        std::to_string(account.remainDBCount) + "|" + std::to_string(account.notiLimitCount) + "|" +
        std::to_string(account.passLimitTime) + "|" + std::to_string(account.threadInterval) + "|" +
        account.popupPrefix + "|" + account.popupIndex + "|" +
        std::to_string(account.newRequestsPerMinute) + "|";
    for (const std::string& num : account.transferNums) picture += num + ",";
    picture += "|";
    // A request is represented by its key alone. That shows one being added, removed, reordered or
    // moved between the lists, but not a change inside it.
    for (const DevCallRequest& request : account.pending) picture += request.key + ",";
    picture += "|";
    for (const DevCallRequest& request : account.completed) picture += request.key + ",";
    return picture;
}

// The model is reached in three ways: directly through Model(), by control commands through
// Send(), and by service requests through Exchange() and Query(). Tests change something by one
// way and look at it by another.
class ControlChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The data is loaded and edited before Start(), so no request can meet a half-prepared
        // model.
        ASSERT_TRUE(LoadServiceModel(kDemoDataFile, Model(), error)) << error;
        // No arrivals while a test runs; a known token instead of a login.
        Model().EditAccount("demo", [](DevAccount& account) {
            // Arrivals at random moments would change the pending count and the lists that the
            // tests compare word for word.
            account.newRequestsPerMinute = 0;
            account.loginToken = kToken;
        });
        ASSERT_TRUE(m_controlled.Start(error)) << error;
    }

    ServiceModel& Model() { return m_controlled.Server().Model(); }
    ControlReply Send(const std::string& command) { return m_controlled.Send(command); }
    std::string Exchange(const std::string& request) {
        return RawExchange(m_controlled.Server().Port(), request).reply;
    }
    // Query("0202") sends 0202&0000&demo&TOKEN16CHARSXXXX&, the plain form of a request that needs
    // a login.
    std::string Query(const std::string& code) {
        return Exchange(code + "&0000&demo&" + kToken + "&");
    }
    // The operation code stays readable in front and only the body after it is encrypted, so the
    // body passed in must not repeat the code.
    std::string Encrypted(const std::string& code, const std::string& body) {
        return code + "&" + m_cipher.EncryptHex(body);
    }

    ControlledServer m_controlled;
    // Uses the server's default key; with another key the server could not read what Encrypted()
    // builds.
    DevCipher m_cipher{DevServer::DefaultKey()};
};

// The text is compared even when none is given, so a bare ExpectOk also demands that the command
// answered nothing beyond its ok.
void ExpectOk(const ControlReply& reply, const std::string& text = {}) {
    EXPECT_TRUE(reply.ok) << reply.text;
    EXPECT_EQ(reply.text, text);
}

TEST_F(ControlChannelTest, SetFieldsShowInTheStateAndListReplies) {
    ExpectOk(Send("set money 4321"));
    ExpectOk(Send("set state 0"));
    ExpectOk(Send("set transfer_num 01055556666"));
    ExpectOk(Send("set remain_db_count 12"));
    ExpectOk(Send("set noti_limit_count 2"));
    ExpectOk(Send("set pass_limit_time 1"));
    // Names the account outright. The commands above leave it out and still reach demo.
    ExpectOk(Send("set thread_interval 5 --user demo"));
    // The fields after ok are state, money, transfer number, the number of pending requests, and
    // then the four limits in the order they were set. The 3 is the only one no command touched.
    EXPECT_EQ(Query("0202"), "0000&ok&0&4321&01055556666&3&12&2&1&5");
    ExpectOk(Send(R"(set transfer_nums ["0212345678","0311112222"])"));
    EXPECT_EQ(Query("0204"), "0000&ok&0212345678&0311112222");
    // Spaces separate the words of a command, so a space inside a value is written \s; the
    // backslash is doubled here for C++ only.
    ExpectOk(Send("set popup_prefix ad\\sin"));
    ExpectOk(Send("set new_requests_per_minute 0.5"));
    // Prefix and arrival rate are not part of the two replies above, so they are read from the
    // model.
    const DevAccount account = *Model().Account("demo");
    EXPECT_EQ(account.popupPrefix, "ad in");
    EXPECT_EQ(account.newRequestsPerMinute, 0.5);
}

TEST_F(ControlChannelTest, AddedRequestsArePendingUntilCompleted) {
    const ControlReply added = Send("add-request 01077778888 45");
    ASSERT_TRUE(added.ok) << added.text;
    const std::string& key = added.text;
    // An empty key would be found in any text and make the searches below meaningless.
    ASSERT_FALSE(key.empty());
    // The oldest comes first: 45 minutes is older than every pending request of the demo.
    const std::string pending = Query("0205");
    // The reply lists requests as KEY^...^TEL^MINUTES joined by &, so the new key directly after
    // ok means it stands first, and K1001 following its 45 means nothing lies between them.
    EXPECT_EQ(pending.rfind("0000&ok&" + key + "^", 0), 0u) << pending;
    EXPECT_NE(pending.find("^01077778888^45&K1001^"), std::string::npos) << pending;
    // The first 22 characters reach into the transfer number: 5 for 0000&, 3 for ok&, 2 for 1&, 8
    // for 1250000& and 4 for 0212.
    EXPECT_EQ(Query("0202").substr(0, 22), "0000&ok&1&1250000&0212");
    EXPECT_NE(Query("0202").find("&4&48210&"), std::string::npos) << "four pending requests";

    ExpectOk(Send("complete " + key));
    EXPECT_EQ(Query("0205").find(key), std::string::npos);
    EXPECT_NE(Query("0206").find(key + "^"), std::string::npos);
    // Completing moved the request out of the pending list, so the same key is now as unknown
    // there as one that never existed.
    const ControlReply again = Send("complete " + key);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.text, "no pending request " + key + " of demo");
}

// A client on a clock of its own keeps the model on it: what arrives then is as old there.
TEST_F(ControlChannelTest, TheClockCommandSetsTheModelsDateAndNeverGoesBack) {
    ExpectOk(Send("set new_requests_per_minute 0"));
    // Three hours ahead of the model's present time, far enough that the ordinary clock cannot
    // reach it during the test.
    const int64_t ahead = Model().Now() + 3 * 3600;
    ExpectOk(Send("clock " + std::to_string(ahead)));
    // The model's clock runs on after the command, so a second of difference is allowed.
    EXPECT_LE(std::abs(Model().Now() - ahead), 1);
    const ControlReply added = Send("add-request 01055556666 3");
    ASSERT_TRUE(added.ok) << added.text;
    const std::string key = added.text;
    // One copy of the account is taken and both iterators of the search come from it; calling
    // Account() for each could give iterators of different objects.
    const DevAccount account = *Model().Account("demo");
    const auto request = std::find_if(account.pending.begin(), account.pending.end(),
                                      [&](const DevCallRequest& r) { return r.key == key; });
    ASSERT_NE(request, account.pending.end());
    // The age is measured on the moved clock. Had the request been dated by the real time, it
    // would be some three hours old here and not 3 minutes.
    EXPECT_EQ(Model().PassMinutes(*request), 3);
    // Two hours back from the new time is still an hour ahead of the real one. The command is
    // answered ok, yet the clock stays where it was.
    ExpectOk(Send("clock " + std::to_string(ahead - 7200)));
    EXPECT_GE(Model().Now(), ahead);
}

TEST_F(ControlChannelTest, FaultsServeTheirCountThenTheModelAnswersAgain) {
    ExpectOk(Send("fault 0207 close 1"));
    // The last field is the new state, so this request would stop the service. It is sent twice:
    // the fault swallows the first, and the second shows that one use was all the fault had.
    const std::string stop = Encrypted("0207", std::string("0000&demo&") + kToken + "&0&");
    const RawExchangeResult dropped = RawExchange(m_controlled.Server().Port(), stop);
    EXPECT_TRUE(dropped.closedByServer);
    EXPECT_EQ(dropped.reply, "");
    EXPECT_EQ(Model().Account("demo")->state, 1) << "a dropped request changes nothing";
    EXPECT_EQ(Exchange(stop), "0000&ok");
    EXPECT_EQ(Model().Account("demo")->state, 0);

    // The count of 2 covers the next two version requests, and the third gets the model's answer
    // again. The \s stands for a space inside the reply text.
    ExpectOk(Send("fault 0001 reply 9999&under\\swork 2"));
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "9999&under work");
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "9999&under work");
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "0000&ok&1");

    ExpectOk(Send("fault 0210 oversize"));
    EXPECT_EQ(Query("0210").size(), 20000u);
    ExpectOk(Send("fault 0299 garbage 1"));
    // A NUL byte never occurs in the model's text replies, which makes it the mark of the garbage.
    EXPECT_NE(Exchange("0299&0000&demo&").find('\0'), std::string::npos);
    ExpectOk(Send("fault 0202 hold"));
    // With hold the connection stays open and silent, so the exchange needs a limit of its own,
    // 300 ms, to come back at all.
    const RawExchangeResult held = RawExchange(m_controlled.Server().Port(),
                                               std::string("0202&0000&demo&") + kToken + "&", 300);
    EXPECT_FALSE(held.closedByServer);
    EXPECT_EQ(held.reply, "");
    ExpectOk(Send("fault 0206 delay 400 1"));
    // The time is taken after the command was answered, so it measures the query alone. A steady
    // clock is used because the system time may be adjusted meanwhile.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Query("0206").rfind("0000&ok&K0998^", 0), 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));

    // The faults on 0210 and 0202 were set without a count and are ended here. State 0 in the last
    // reply is the one set through 0207 above.
    ExpectOk(Send("clear-faults"));
    EXPECT_EQ(Query("0210"), "0000&ok&31204");
    EXPECT_EQ(Query("0202").rfind("0000&ok&0&", 0), 0u);
}

TEST_F(ControlChannelTest, ReceivedRequestsAreCountedAndReadBackDecryptedAndEscaped) {
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "0000&ok&1");
    // Sent encrypted, but read back below as plain text, because the record holds the decrypted
    // request.
    Exchange(Encrypted("0201", "0000&demo&guess&"));
    Exchange(std::string("0001&0000&a\tb\\c") + '\x01' + "\r\n");
    // Counts are kept per operation code, and a code that was never received answers 0 and not an
    // error.
    ExpectOk(Send("requests 0001"), "2");
    ExpectOk(Send("requests 0201"), "1");
    ExpectOk(Send("requests 0207"), "0");
    ExpectOk(Send("request 0001 0"), "0001&0000&1.0.0.1");
    // Tab, backslash, the byte 01 and the line end each come back as an escape, so a record with
    // line breaks in it still fits the one-line reply.
    ExpectOk(Send("request 0001 1"), "0001&0000&a\\tb\\\\c\\x01\\r\\n");
    ExpectOk(Send("request 0201 0"), "0201&0000&demo&guess&");
    const ControlReply missing = Send("request 0201 1");
    EXPECT_FALSE(missing.ok);
    // Indices begin at 0, so with one request received index 1 is already past the end.
    EXPECT_EQ(missing.text, "no request 1 of 0201 (1 received)");
}

TEST(ControlChannel, IndicesStayStableWhenOldRecordsDropOut) {
    // The limit of 2 covers all codes together. After four version requests and one 0299, only the
    // fourth version request and the 0299 remain, so index 2 of 0001 is gone although it is the
    // second newest of its code.
    ControlledServer controlled({.kept = 2});
    std::string error;
    ASSERT_TRUE(controlled.Start(error)) << error;
    for (const char* version : {"1", "2", "3", "4"})
        RawExchange(controlled.Server().Port(), std::string("0001&0000&") + version);
    RawExchange(controlled.Server().Port(), "0299&0000&demo&");
    // The count includes the records that dropped out. That is what keeps index 3 pointing at the
    // fourth request.
    ExpectOk(controlled.Send("requests 0001"), "4");
    const ControlReply gone = controlled.Send("request 0001 2");
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.text.rfind("request 2 of 0001 is no longer kept", 0), 0u) << gone.text;
    ExpectOk(controlled.Send("request 0001 3"), "0001&0000&4");
    ExpectOk(controlled.Send("request 0299 0"), "0299&0000&demo&");
    // An index that was never reached gets another reason than one whose record has dropped out.
    EXPECT_EQ(controlled.Send("request 0001 4").text, "no request 4 of 0001 (4 received)");
    // Clearing also resets the counts, so numbering starts again at 0.
    controlled.Server().ClearRequests();
    ExpectOk(controlled.Send("requests 0001"), "0");
}

TEST_F(ControlChannelTest, RefusedCommandsSayWhyAndChangeNothing) {
    // Each entry breaks one rule, often just past its limit: 9007199254740992 is one more than the
    // largest money accepted, 61 one more than an allowed rate, and 52704001 one more than the
    // oldest age.
    const struct {
        const char* command;
        const char* reason;  // the start of the reply's reason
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
    // Taken once before the loop and compared after every command, so a failure names the command
    // that caused the change.
    const std::string before = Picture(*Model().Account("demo"));
    const std::string stateBefore = Query("0202");
    for (const auto& item : kCases) {
        const ControlReply reply = Send(item.command);
        EXPECT_FALSE(reply.ok) << item.command;
        EXPECT_EQ(reply.text.rfind(item.reason, 0), 0u) << item.command << " -> " << reply.text;
        EXPECT_EQ(Picture(*Model().Account("demo")), before) << item.command;
    }
    // No fault took hold either: every code is answered by the model.
    EXPECT_EQ(Query("0202"), stateBefore);
    // Asked only after the loop, because one of the cases expects that no 0001 request has been
    // received yet.
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "0000&ok&1");
    // Most fault cases name 0207, so a fault wrongly set would show here. The request sets state
    // 1, which the account already has.
    EXPECT_EQ(Exchange(Encrypted("0207", std::string("0000&demo&") + kToken + "&1&")), "0000&ok");
}

TEST_F(ControlChannelTest, OneConnectionCarriesCommandsUntilALineIsTooLong) {
    const int fd = ConnectUnix(m_controlled.SocketPath());
    ASSERT_GE(fd, 0);
    // Three commands in a single send, one of them ended by CR LF, show that the server splits its
    // input at line ends and answers in order.
    const std::string commands = "set money 7\nrequests 0001\r\nbogus\n";
    ASSERT_EQ(send(fd, commands.data(), commands.size(), 0), static_cast<ssize_t>(commands.size()));
    const std::string replies = ReadLines(fd, 3);
    // The comparison stops at the echoed word, leaving out the list of commands that follows it.
    EXPECT_EQ(replies.substr(0, replies.find("bogus")), "ok\nok 0\nerror: unknown command ");
    EXPECT_EQ(Model().Account("demo")->money, 7);

    // A line of the limit is still a command; one byte more ends the connection.
    const std::string longest = std::string(kMaxControlLine, 'x') + "\n";
    send(fd, longest.data(), longest.size(), 0);
    EXPECT_EQ(ReadLines(fd, 1).rfind("error: unknown command xxx", 0), 0u);
    // There is no newline here on purpose: the server has to give up at the limit and not wait for
    // a line end that may never come.
    const std::string tooLong(kMaxControlLine + 1, 'y');
    // The server may close while this is still being sent; without the flag, SIGPIPE would end the
    // whole test program.
    send(fd, tooLong.data(), tooLong.size(), MSG_NOSIGNAL);
    bool closed = false;
    // One line is expected but two are asked for, so that reading goes on until the server closes
    // the connection and the flag is set.
    EXPECT_EQ(ReadLines(fd, 2, &closed), "error: a command line is longer than 65536 bytes\n");
    EXPECT_TRUE(closed);
    close(fd);
    ExpectOk(Send("requests 0001"), "0");  // the server serves the next connection
}

// Whatever bytes a refusal echoes, its reply is one whole line with nothing a terminal
// would act on: an escape sequence or a NUL comes back escaped.
TEST_F(ControlChannelTest, RepliesEscapeWhatTheyEchoAndStayWhole) {
    const int fd = ConnectUnix(m_controlled.SocketPath());
    ASSERT_GE(fd, 0);
    // The second piece contains a NUL, so its length of 19 is given; without it the text would end
    // after the a. Each command is refused, for its number of arguments or for its name, and each
    // refusal repeats the peer's bytes.
    const std::string commands = std::string("fault 0207 \x1b[31m x y\n") +
                                 std::string("fault 0207 a\0b x y\n", 19) +
                                 "fault 0207 \x7f \x1b]0;title\x07\n";
    ASSERT_EQ(send(fd, commands.data(), commands.size(), 0), static_cast<ssize_t>(commands.size()));
    EXPECT_EQ(ReadLines(fd, 3),
              "error: fault \\x1b[31m takes an optional TIMES\n"
              "error: fault a\\x00b takes an optional TIMES\n"
              "error: no fault \\x7f; the faults: close, hold, oversize, garbage, delay MS, reply "
              "TEXT\n");
    close(fd);
}

// Sixteen peers that send commands and never read their replies hold up nobody: a
// seventeenth is answered at once, and a stalled peer that reads again gets every reply.
TEST_F(ControlChannelTest, PeersThatNeverReadCostOnlyTheirOwnConnections) {
    constexpr int kStalled = 16;
    constexpr size_t kCommands = 4000;  // some 400 KB of replies each, more than a socket holds
    std::string commands;
    // Two bytes per command draw a reply of about a hundred, so 8000 bytes sent are enough to fill
    // the reply side of a connection.
    for (size_t i = 0; i < kCommands; ++i) commands += "x\n";
    std::vector<int> stalled;
    for (int i = 0; i < kStalled; ++i) {
        const int fd = ConnectUnix(m_controlled.SocketPath());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(send(fd, commands.data(), commands.size(), 0),
                  static_cast<ssize_t>(commands.size()));
        stalled.push_back(fd);
    }
    // Has a connection of its own and a limit of 3000 ms, so a server stuck on one of the stalled
    // peers fails here and does not hang the test.
    ExpectOk(SendControlCommand(m_controlled.SocketPath(), "set money 17", 3000));
    EXPECT_EQ(Model().Account("demo")->money, 17);

    // The first of them reads at last: all its replies, in order.
    std::string replies = ReadLines(stalled.front(), kCommands);
    size_t lines = 0;
    // Steps one character past each match, which counts every whole reply once. A reply lost or
    // cut in the middle would leave the number below kCommands.
    for (size_t at = 0; (at = replies.find("error: unknown command x;", at)) != std::string::npos;
         ++at)
        ++lines;
    EXPECT_EQ(lines, kCommands);
    for (const int fd : stalled) close(fd);
}

// Past the bound on connections a peer is told so and closed.
TEST_F(ControlChannelTest, PeersPastTheBoundAreToldSo) {
    std::vector<int> open;
    // Fills every place without sending anything: an idle connection counts towards the bound as
    // well.
    for (size_t i = 0; i < kMaxControlConnections; ++i) {
        open.push_back(ConnectUnix(m_controlled.SocketPath()));
        ASSERT_GE(open.back(), 0);
    }
    // This is connection 65. It is answered with the refusal in place of a reply to its command.
    const ControlReply refused = Send("clear-faults");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.text, "too many control connections (64)");
    for (const int fd : open) close(fd);
}

// lstat looks at the entry itself and does not follow a link. A path that cannot be read gives 0,
// which is no socket and has no permissions, so the checks that use it fail.
mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

TEST(ControlServer, MakesItsFolderPrivateAndItsSocketTheUsersOnly) {
    ControlledServer controlled;
    std::string error;
    ASSERT_TRUE(controlled.Start(error)) << error;
    const std::filesystem::path socket = controlled.SocketPath();
    // The mask drops the file type and keeps the permission bits together with setuid, setgid and
    // sticky, so an extra bit would be noticed too.
    EXPECT_EQ(ModeOf(socket.parent_path()) & 07777, 0700u);
    EXPECT_TRUE(S_ISSOCK(ModeOf(socket)));
    EXPECT_EQ(ModeOf(socket) & 07777, 0600u);
    controlled.Control().Stop();
    // symlink_status does not follow links, so even a dangling link left at this path would count
    // as existing.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(socket)));
}

TEST(ControlServer, RefusesPlacesOthersCouldReachAndWhatIsNoSocket) {
    TempFolder folder;
    const std::filesystem::path open = folder.Path() / "open";
    std::filesystem::create_directory(open);
    // Set by chmod because the mode of a newly made folder depends on the umask. Read access for
    // the group is already too much.
    chmod(open.c_str(), 0750);
    const std::filesystem::path file = folder.Path() / "file";
    std::ofstream(file) << "keep";
    const std::filesystem::path link = folder.Path() / "link";
    // Points at a real folder, yet the reason expected below is "is no folder": the link itself is
    // judged and not its target.
    std::filesystem::create_directory_symlink(open, link);
    // The last two cases are a folder whose own parent is missing too, and a name of 120
    // characters, which is more than the 108 bytes Linux has for a socket path.
    const struct {
        std::string path;
        std::string reason;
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
        std::string error;
        EXPECT_FALSE(control.Start(
            item.path, [](const std::string&) { return std::string("ok"); },
            [](const std::string&) {}, &error))
            << item.path;
        EXPECT_EQ(error.rfind(item.reason, 0), 0u) << error;
    }
    // A refused start leaves nothing behind: no socket in the folder, and the file that stood in
    // the way keeps its content.
    EXPECT_TRUE(std::filesystem::is_empty(open));
    EXPECT_EQ(ReadFileText(file), "keep");
}

TEST(ControlServer, ReplacesASocketLeftBehindButNotALiveOne) {
    ControlledServer controlled;
    std::string error;
    ASSERT_TRUE(controlled.Start(error)) << error;
    ControlServer second;
    // Repeats the line it was sent. This tells the two servers apart at the end, as the real one
    // would answer "requests 0001" with a number.
    const auto echo = [](const std::string& line) { return "ok " + line; };
    EXPECT_FALSE(second.Start(
        controlled.SocketPath(), echo, [](const std::string&) {}, &error));
    EXPECT_EQ(error, "another server listens on " + controlled.SocketPath());
    // The failed attempt must not have removed or replaced the live server's socket.
    ExpectOk(controlled.Send("requests 0001"), "0");

    // A socket whose server ended without removing it.
    controlled.Control().Stop();
    // Binding creates the socket file and closing does not remove it, which leaves the same state
    // as a server that was killed. The first server has to stop before this, or the path would
    // still be taken.
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the field is copied into a zeroed structure, so the path always ends with
    // a NUL.
    std::strncpy(address.sun_path, controlled.SocketPath().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(stale);
    ASSERT_TRUE(second.Start(
        controlled.SocketPath(), echo, [](const std::string&) {}, &error))
        << error;
    ExpectOk(SendControlCommand(controlled.SocketPath(), "requests 0001"), "requests 0001");
}

TEST(ControlServer, RefusesAFolderOfAnotherUser) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    TempFolder folder;
    const std::filesystem::path theirs = folder.Path() / "theirs";
    std::filesystem::create_directory(theirs);
    // The mode is made correct so that the owner is the only thing left to refuse.
    chmod(theirs.c_str(), 0700);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    ControlServer control;
    std::string error;
    EXPECT_FALSE(control.Start((theirs / "s.sock").string(),
                               [](const std::string&) { return std::string("ok"); },
                               [](const std::string&) {}, &error));
    EXPECT_EQ(error, "the control folder " + theirs.string() +
                         " belongs to uid 65534, not to this user (uid 0)");
}

// The file modes keep other users out; the peer check holds even where they do not.
TEST_F(ControlChannelTest, RefusesAPeerOfAnotherUserEvenWhereTheModesLetItIn) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run a peer as another user";
    const std::filesystem::path socket = m_controlled.SocketPath();
    // Another user needs search permission on both folders to reach the socket and write
    // permission on it to connect. With these modes open, only the check of the peer's uid is
    // left.
    chmod(socket.parent_path().c_str(), 0755);
    chmod(socket.c_str(), 0666);
    chmod(m_controlled.Folder().c_str(), 0755);
    const std::string socketPath = socket.string();  // nothing is allocated after the fork
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The group is given up before the user, since the process may no longer change its group once
    // it has stopped being root. The child leaves through _exit, so it runs none of the exit
    // handlers or destructors copied from the parent.
    if (pid == 0) {
        // Only plain system calls here: the parent has threads.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        const int fd = ConnectUnix(socketPath);
        if (fd < 0) _exit(11);
        // The server may refuse and close before the command goes out: the refusal is still
        // there to read, so a failed send (without the signal) is no failure of the test.
        const char command[] = "set money 1\n";
        send(fd, command, sizeof command - 1, MSG_NOSIGNAL);
        char buffer[256] = {};
        size_t read = 0;
        // Reads until the server closes, as the refusal may arrive in pieces. The buffer starts
        // zeroed and its last byte is never filled, so the comparison below finds an end.
        for (ssize_t n; read < sizeof buffer - 1 &&
                        (n = recv(fd, buffer + read, sizeof buffer - 1 - read, 0)) > 0;)
            read += static_cast<size_t>(n);
        const char refusal[] = "error: the control channel serves only uid 0\n";
        _exit(std::strcmp(buffer, refusal) == 0 ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit code has a meaning only when the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setuid, 11 connect, 13 another reply";
    // The demo's first amount: the child's "set money 1" was not carried out.
    EXPECT_EQ(Model().Account("demo")->money, 1250000);
    const std::vector<std::string> log = m_controlled.ControlLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "devserver: control connection of uid 65534 refused");
}

}  // namespace

namespace {

// A request counts when it arrives, not when it is answered: a delay fault no longer
// hides it; and the log has a line for the request, for the fault and for the command.
TEST_F(ControlChannelTest, ARequestIsRecordedWhenItArrivesAndEachStepIsLogged) {
    // The delay of 3000 ms is longer than the 2000 ms of polling below, so a count seen in that
    // time was made before the answer went out.
    ExpectOk(Send("fault 0202 delay 3000"));
    // Runs in a thread because the query blocks until the delayed answer comes. Until join() the
    // test uses only EXPECT: an ASSERT would leave the function with the thread still running, and
    // that ends the program.
    std::thread client([&] { Query("0202"); });
    bool seen = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        // The control channel has to answer while the delayed request is still waiting, or the
        // loop would not see the count in time.
        seen = Send("requests 0202").text == "1";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(seen) << "the delayed request was not counted before its answer";
    client.join();
    // Read after the join, when the request has been answered and its steps have been logged.
    const std::vector<std::string> lines = m_controlled.Server().LogLines();
    const auto logged = [&lines](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line == text; });
    };
    EXPECT_TRUE(logged("devserver: control: fault 0202 delay 3000 -> ok"));
    EXPECT_TRUE(logged("devserver: fault on 0202: delayed 3000 ms"));
    // Only the start of this line is compared, since its details follow in parentheses; the other
    // two lines must match as a whole.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("devserver: request 0202 received (");
    }));
    // The answer is kept with the request once it is sent.
    EXPECT_NE(Send("request 0202 0").text, "");
}

}  // namespace
