/*
 * Runs a DevServer on a loopback port and checks it from two sides: the reply text a raw client
 * receives, and the state it leaves in its ServiceModel, request records and log. The fixture
 * fills the model with one account before starting the server, and its helpers build a request,
 * send it and cut the reply into fields. Most operations need the token from a login first, so
 * those tests call Login and put its result into later requests. The limit tests start servers of
 * their own with small worker or history limits. The data tests start no server and load JSON
 * files straight into a ServiceModel.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "devserver/DataFile.h"
#include "devserver/DevServer.h"
#include "devserver/PasswordHash.h"
#include "tests/devserver/RawClient.h"
#include "tests/support/DevSettings.h"

namespace {

// Cuts at each "&" and keeps empty pieces, so "a&b&" gives "a", "b" and "". Text without "&", even
// empty text, gives one field, which is why tests may read element 0 of a reply unchecked.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t pos; (pos = text.find('&', start)) != std::string::npos; start = pos + 1)
        fields.push_back(text.substr(start, pos - start));
    fields.push_back(text.substr(start));
    return fields;
}

// GoogleTest builds a new fixture for each test, so model changes, tokens and fault scripts do not
// carry over from one test to the next.
class DevServerTest : public ::testing::Test {
protected:
    // The values return literally in expected replies, such as 1250000 and 0212345678 in the 0202
    // answer, so a change here must be made there too. The request that is 40 minutes old is added
    // before the one that is 5 minutes old. A failed start is a fatal failure, which keeps the
    // test body from running.
    void SetUp() override {
        DevAccount account;
        account.userId = "op1";
        account.passwordHash = HashPassword("pw1");
        account.state = 1;
        account.money = 1250000;
        account.transferNum = "0212345678";
        account.transferNums = {"0212345678", "0311112222"};
        account.promoteCount = 777;
        account.remainDBCount = 100;
        m_server.Model().AddAccount(account);
        m_oldKey = m_server.Model().AddPendingRequest("op1", "01011112222", 40);
        m_newKey = m_server.Model().AddPendingRequest("op1", "01033334444", 5);
        ASSERT_TRUE(m_server.Start());
    }

    // Drops the connection flags of the result; tests that check how a connection ended call
    // RawExchange themselves.
    std::string Exchange(const std::string& request) {
        return RawExchange(m_server.Port(), request).reply;
    }
    // The operation code stays readable in front of the first "&" and the body after it becomes
    // hex.
    std::string Encrypted(const std::string& code, const std::string& body) {
        return code + "&" + m_cipher.EncryptHex(body);
    }
    // The token is the fourth field of a successful reply. A shorter reply, such as a refusal,
    // gives an empty string instead of an out-of-range read, and the failure then shows in the
    // caller's own expectations.
    std::string Login() {
        const std::vector<std::string> fields = Split(Exchange(Encrypted("0201", "0000&op1&pw1&")));
        return fields.size() > 3 ? fields[3] : std::string();
    }
    // Searches the lines the server holds at this moment, whatever their order, so a match may
    // come from an earlier request of the same test.
    bool Logged(const std::string& part) {
        for (const std::string& line : m_server.LogLines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    DevServer m_server;
    // Must use the key the default-constructed server decrypts with, or the encrypted requests
    // would be refused as undecryptable.
    DevCipher m_cipher{DevServer::DefaultKey()};
    std::string m_oldKey;
    std::string m_newKey;
};

TEST_F(DevServerTest, VersionCheckAnswersCurrentOutdatedAndMaintenance) {
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "0000&ok&1");
    EXPECT_EQ(Exchange("0001&0000&0.9"), "0000&ok&0");
    m_server.Model().SetVersions({"2.0"});
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "0000&ok&0");
    m_server.Model().SetMaintenance(true);
    EXPECT_EQ(Exchange("0001&0000&2.0"), "9999&maintenance");
}

TEST_F(DevServerTest, LoginRefusesUnknownUsersAndWrongPasswordsWithoutLoggingThem) {
    EXPECT_EQ(Split(Exchange(Encrypted("0201", "0000&nobody&pw1&")))[0], "0001");
    EXPECT_EQ(Split(Exchange(Encrypted("0201", "0000&op1&guess&")))[0], "0002");
    EXPECT_TRUE(Logged("0201 refused with 0002"));
    // Covers the arrival line as well as the refusal: the password that was tried may appear in
    // neither.
    for (const std::string& line : m_server.LogLines())
        EXPECT_EQ(line.find("guess"), std::string::npos) << line;
}

TEST_F(DevServerTest, LoginHandsOutATokenAndIsRecordedDecrypted) {
    const std::vector<std::string> fields = Split(Exchange(Encrypted("0201", "0000&op1&pw1&")));
    // Fatal, because the lines below index up to field 5.
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[0], "0000");
    EXPECT_EQ(fields[2].size(), 14u);  // YYYYMMDDHHMMSS
    EXPECT_EQ(fields[3].size(), 16u);
    EXPECT_EQ(fields[4], "ad_in");
    EXPECT_EQ(fields[5], "99");
    // Must be compared before the second login further down, which hands out a different token.
    EXPECT_EQ(m_server.Model().Account("op1")->loginToken, fields[3]);
    const std::vector<DevRequestRecord> records = m_server.Requests();
    // The single login so far gives one record; calling Login before this point would add another.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, "0201");
    EXPECT_TRUE(records[0].decrypted);
    // The record holds the plain code joined to the decrypted body, including its closing "&".
    EXPECT_EQ(records[0].text, "0201&0000&op1&pw1&");
    EXPECT_NE(Login(), fields[3]);  // every login gets a fresh token
}

// Most rows spoil one part of the valid request "0202&0000&op1&token&". The empty piece after the
// last "&" counts as a field, so that request has 5, dropping the token leaves 4 and adding "x&"
// makes 6. Without the last "&" there are 4 pieces as well, yet the answer names the missing "&",
// so that test comes before the count.
TEST_F(DevServerTest, MalformedRequestsAreRefusedWithACodeAndALogLine) {
    const std::string token = Login();
    const struct {
        std::string request;
        const char* result;
        const char* reason;
    } cases[] = {
        {"0202&0000&op1&" + token, kResultMalformed, "missing trailing &"},
        {"0202&0000&op1&", kResultMalformed, "wrong field count 4, expected 5"},
        {"0202&0000&op1&" + token + "&x&", kResultMalformed, "wrong field count 6"},
        {"0202&1234&op1&" + token + "&", kResultMalformed, "field 1 is not 0000"},
        {"0202&0000&op1&WRONGTOKEN&", kResultBadToken, "unknown user id or login token"},
        {"0202&0000&nobody&" + token + "&", kResultBadToken, "unknown user id"},
        {"0299&0000&nobody&", kResultBadToken, "unknown user id"},
        {"0207&NOTHEX", kResultMalformed, "encrypted body cannot be decrypted"},
        {Encrypted("0207", "0000&op1&" + token + "&1"), kResultMalformed, "missing trailing"},
        {"0777&0000&", kResultUnknownCode, "unknown operation code"},
        {"8101&0000&a&b&", kResultMalformed, "wrong field count"},
    };
    // The same reason has to reach both the client and the log. In the log it must follow the
    // result code directly, while in the reply it may stand anywhere.
    for (const auto& c : cases) {
        const std::string reply = Exchange(c.request);
        EXPECT_EQ(Split(reply)[0], c.result) << c.request;
        EXPECT_NE(reply.find(c.reason), std::string::npos) << reply;
        EXPECT_TRUE(Logged(std::string(" refused with ") + c.result + ": " + c.reason))
            << c.request;
    }
}

TEST_F(DevServerTest, StateAndListsComeFromTheModel) {
    const std::string token = Login();
    EXPECT_EQ(Exchange("0202&0000&op1&" + token + "&"),
              "0000&ok&1&1250000&0212345678&2&100&5&30&60");
    EXPECT_EQ(Exchange("0204&0000&op1&" + token + "&"), "0000&ok&0212345678&0311112222");
    // Having nothing to list is answered with a code of its own, not with "ok" and an empty field.
    EXPECT_EQ(Exchange("0206&0000&op1&" + token + "&"), "9907&no data");
    EXPECT_EQ(Exchange("0210&0000&op1&" + token + "&"), "0000&ok&777");
    EXPECT_EQ(Split(Exchange("0299&0000&op1&"))[2].size(), 14u);

    ServiceModel& model = m_server.Model();
    // A copy of the account as it is now; later changes in the model do not show in it.
    const DevAccount account = *model.Account("op1");
    // Builds one record of the 0205 reply, its parts joined by "^". Dates and times depend on when
    // the test runs, so they are taken from the model instead of being written out.
    auto item = [&](const DevCallRequest& r) {
        return r.key + "^" + model.RequestDate(r) + "^" + model.RequestTime(r) + "^" + r.telNum +
               "^" + std::to_string(model.PassMinutes(r));
    };
    // Oldest first: the watcher reads the first record as the longest waiting.
    ASSERT_EQ(account.pending.size(), 2u);
    EXPECT_EQ(account.pending[0].key, m_oldKey);
    EXPECT_EQ(Exchange("0205&0000&op1&" + token + "&"),
              "0000&ok&" + item(account.pending[0]) + "&" + item(account.pending[1]));
    EXPECT_EQ(model.PassMinutes(account.pending[0]), 40);
    // Moves the model's time while the arrival stays put, so the same copied request goes from 40
    // to 50 minutes without a real wait.
    model.AdvanceMinutes(10);
    EXPECT_EQ(model.PassMinutes(account.pending[0]), 50);
}

TEST_F(DevServerTest, ChangesApplyOrAreRefused) {
    const std::string token = Login();
    // These three operations share one body layout and differ in the code and the last value, so a
    // refusal below comes from the value and not from the form of the request.
    auto change = [&](const char* code, const std::string& value) {
        return Exchange(Encrypted(code, "0000&op1&" + token + "&" + value + "&"));
    };
    EXPECT_EQ(change("0207", "0"), "0000&ok");
    EXPECT_EQ(m_server.Model().Account("op1")->state, 0);
    // A state is 0 or 1; any other number is refused.
    EXPECT_EQ(Split(change("0207", "2"))[0], kResultRefused);
    EXPECT_EQ(change("0208", "0311112222"), "0000&ok");
    EXPECT_EQ(m_server.Model().Account("op1")->transferNum, "0311112222");
    // The new number has to be one of the account's transferNums, and an empty one does not count
    // as a way to clear it.
    EXPECT_EQ(Split(change("0208", "0399999999"))[0], kResultRefused);
    EXPECT_EQ(Split(change("0208", ""))[0], kResultRefused);
    // Completing moves the request from pending to completed, leaving one in each list. Repeating
    // the same key is refused because it is no longer pending.
    EXPECT_EQ(change("0209", m_oldKey), "0000&ok");
    const DevAccount account = *m_server.Model().Account("op1");
    ASSERT_EQ(account.pending.size(), 1u);
    ASSERT_EQ(account.completed.size(), 1u);
    EXPECT_EQ(account.completed[0].key, m_oldKey);
    EXPECT_EQ(Split(change("0209", m_oldKey))[0], kResultRefused);
    // An empty field still counts: this text has 6 pieces and is accepted, while "8101&0000&a&b&"
    // in the malformed cases has 5 and is not.
    EXPECT_EQ(Exchange("8101&0000&&v1&v2&"), "0000&ok");
}

TEST_F(DevServerTest, RequestsArriveAtTheirRateOnlyWhileTheServiceRuns) {
    ServiceModel& model = m_server.Model();
    model.EditAccount("op1", [](DevAccount& a) { a.newRequestsPerMinute = 1; });
    // One request a minute for 5 minutes adds 5 to the 2 pending and takes 5 from the 100
    // remaining, leaving 95. New arrivals go to the back of the list, which keeps it oldest first.
    model.AdvanceMinutes(5);
    const DevAccount running = *model.Account("op1");
    EXPECT_EQ(running.pending.size(), 2u + 5u);
    EXPECT_EQ(running.remainDBCount, 100 - 5);
    EXPECT_EQ(running.pending.back().telNum.rfind("010", 0), 0u);

    // State 0 stops arrivals although the rate is still 1, so the count stays at 7.
    model.EditAccount("op1", [](DevAccount& a) { a.state = 0; });
    model.AdvanceMinutes(5);
    EXPECT_EQ(model.Account("op1")->pending.size(), running.pending.size());

    // A rate too small to schedule brings nothing, rather than one request a second.
    model.EditAccount("op1", [](DevAccount& a) {
        // The service runs again, so the rate alone can explain why nothing arrives. At 1e-300 a
        // minute the gap would be 6e301 seconds, far more than a 64-bit integer can hold.
        a.state = 1;
        a.newRequestsPerMinute = 1e-300;
    });
    model.AdvanceMinutes(5);
    EXPECT_EQ(model.Account("op1")->pending.size(), running.pending.size());
}

TEST_F(DevServerTest, ScriptsReplaceTheAnswerForTheirCodeAndRunOut) {
    // Times(2) covers the first two requests, and the third gets the normal answer without any
    // clean-up call.
    m_server.AddFault("0001", FaultPlan::Reply("1234&scripted").Times(2));
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "1234&scripted");
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "1234&scripted");
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "0000&ok&1");

    m_server.AddFault("0299", FaultPlan::CloseWithoutReply());
    const RawExchangeResult closed = RawExchange(m_server.Port(), "0299&0000&op1&");
    EXPECT_TRUE(closed.closedByServer);
    EXPECT_EQ(closed.reply, "");

    m_server.AddFault("0210", FaultPlan::Oversize(20000));
    // "x" is no valid token, yet the scripted reply comes back: a script answers in place of the
    // usual checks. The 20000 bytes include the 8 of "0000&ok&", so 19992 are filler.
    const std::string big = Exchange("0210&0000&op1&x&");
    EXPECT_EQ(big.size(), 20000u);
    EXPECT_EQ(big.rfind("0000&ok&XXX", 0), 0u);

    m_server.AddFault("0204", FaultPlan::Garbage());
    const std::string garbage = Exchange("0204&0000&op1&x&");
    EXPECT_NE(garbage.find('\0'), std::string::npos);

    m_server.ClearFaults();
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "0000&ok&1");
}

TEST_F(DevServerTest, HoldKeepsTheConnectionOpenAfterItsFirstBytes) {
    m_server.AddFault("0001", FaultPlan::HoldOpen("0000&partial"));
    const RawExchangeResult held = RawExchange(m_server.Port(), "0001&0000&1.0.0.1", 300);
    EXPECT_EQ(held.reply, "0000&partial");
    EXPECT_FALSE(held.closedByServer);  // the client's time-out ended it
    // The client may give up before the record is stored. Without this wait, reading element 0
    // could hit an empty list.
    ASSERT_TRUE(m_server.WaitForRequests(1, std::chrono::seconds(5)));
    EXPECT_EQ(m_server.Requests()[0].reply, "0000&partial");
}

// A delay keeps the normal answer and only postpones it. The clock starts before the request is
// sent, so connection time can lengthen the measured span but not shorten it below the delay.
TEST_F(DevServerTest, DelayHoldsTheAnswerBack) {
    m_server.AddFault("0001", FaultPlan::Delay(300).Times(1));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Exchange("0001&0000&1.0.0.1"), "0000&ok&1");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(DevServerTest, StopEndsHeldConnections) {
    m_server.AddFault("0001", FaultPlan::HoldOpen());
    std::thread client([&] { RawExchange(m_server.Port(), "0001&0000&1.0.0.1", 20000); });
    // Makes sure the request has arrived before Stop is called; otherwise Stop could run before
    // there is a held connection to end.
    ASSERT_TRUE(m_server.WaitForRequests(1, std::chrono::seconds(5)));
    m_server.Stop();  // must not wait for the client's 20 s time-out
    client.join();
    EXPECT_FALSE(RawExchange(m_server.Port(), "0001&0000&1.0.0.1").connected);
}

TEST_F(DevServerTest, LogLinesCannotBeForgedByARequest) {
    // All text before the first "&" is the code, so this one carries a line break, a made-up log
    // line, a carriage return and a terminal sequence that clears the screen.
    Exchange("07\n77 devserver: 0201 op1 logged in\r\x1b[2J&0000&");
    // The doubled backslash sends the four characters \x0a, not a line break. The log must keep
    // this apart from a real line break that it has escaped itself.
    Exchange("0201\\x0a&0000&");
    // Each request has its line as it arrives and one for its refusal: the refusals here.
    std::vector<std::string> lines = m_server.LogLines();
    std::erase_if(lines,
                  [](const std::string& line) { return line.find(" refused") == line.npos; });
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        // The cast matters where char is signed: a byte from 0x80 up would be negative and fail
        // the comparison.
        for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line;
    }
    EXPECT_EQ(lines[0].rfind(
                  "devserver: 07\\x0a77 devserver: 0201 op1 logged in\\x0d\\x1b[2J refused", 0),
              0u)
        << lines[0];
    // A backslash is escaped too, so an escape in a line always comes from the server.
    EXPECT_EQ(lines[1].rfind("devserver: 0201\\x5cx0a refused", 0), 0u) << lines[1];
    // A request without any "&" is one long code; its line stays bounded.
    Exchange(std::string(20000, 'A'));
    EXPECT_LT(m_server.LogLines().back().size(), 600u);
}

// Raw sockets whose lifetime the test controls.
class HeldClient {
public:
    // Connection and send errors are not reported here; a test notices them when the expected
    // request or answer stays out. MSG_NOSIGNAL turns writing to a closed connection into an error
    // instead of a SIGPIPE that would end the test program.
    HeldClient(uint16_t port, const std::string& request) {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(m_socket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0)
            send(m_socket, request.data(), request.size(), MSG_NOSIGNAL);
    }
    ~HeldClient() { Close(); }
    // A copy would own the same descriptor and close it a second time.
    HeldClient(const HeldClient&) = delete;
    HeldClient& operator=(const HeldClient&) = delete;
    void Close() {
        if (m_socket != -1) close(m_socket);
        // Lets the destructor follow an explicit Close without closing a number the system may
        // have given to another file by then.
        m_socket = -1;
    }
    // True when reply bytes arrive within milliSec.
    bool Answered(int milliSec) const {
        // poll skips a negative descriptor, so after Close this waits out the time and returns
        // false.
        pollfd fd{m_socket, POLLIN, 0};
        return poll(&fd, 1, milliSec) == 1;
    }

private:
    int m_socket = -1;
};

TEST(DevServerLimits, ConnectionsBeyondTheWorkersWaitForAFreeOne) {
    DevServer server(DevServer::DefaultKey(), {.workers = 2});
    ASSERT_TRUE(server.Start());
    server.AddFault("0001", FaultPlan::HoldOpen());
    // The clients are declared after the server and so are destroyed, and their sockets closed,
    // before it.
    HeldClient first(server.Port(), "0001&0000&1.0.0.1");
    const HeldClient second(server.Port(), "0001&0000&1.0.0.1");
    // Both workers must be occupied before the third client connects, or it could get a free one
    // and be answered at once.
    ASSERT_TRUE(server.WaitForRequests(2, std::chrono::seconds(5)));
    // Uses a code without a script, so the answer is not held back once a worker is free. The user
    // is unknown, but a refusal is an answer too.
    const HeldClient third(server.Port(), "0299&0000&nobody&");
    EXPECT_FALSE(third.Answered(300));  // both workers hold a connection
    first.Close();
    EXPECT_TRUE(third.Answered(5000));

    // Many at once are all served in turn, none refused.
    server.ClearFaults();
    std::vector<std::thread> clients;
    // Atomic because the 40 client threads may count at the same time; the joins below finish
    // before it is read.
    std::atomic<int> served{0};
    for (int i = 0; i < 40; ++i) {
        clients.emplace_back([&] {
            if (RawExchange(server.Port(), "0001&0000&1.0.0.1").reply == "0000&ok&1") ++served;
        });
    }
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(served, 40);
}

TEST(DevServerLimits, KeepsOnlyTheNewestRequestsAndLogLines) {
    DevServer server(DevServer::DefaultKey(), {.kept = 3});
    ASSERT_TRUE(server.Start());
    // Sends the codes 0710 to 0770 one after another, so the order of records and log lines is
    // known.
    for (int i = 1; i <= 7; ++i) RawExchange(server.Port(), "07" + std::to_string(i) + "0&0000&");
    // Counts the requests received, not those kept: 7 is reached although the list holds 3.
    ASSERT_TRUE(server.WaitForRequests(7, std::chrono::seconds(5)));
    const std::vector<DevRequestRecord> records = server.Requests();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].code, "0750");
    EXPECT_EQ(records[2].code, "0770");
    // Two lines a request (its arrival, its refusal): the newest three.
    const std::vector<std::string> lines = server.LogLines();
    // Seven requests write 14 lines. The last three are the refusal of 0760, then the arrival and
    // the refusal of 0770.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("devserver: 0760 refused", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("devserver: request 0770 received", 0), 0u) << lines[1];

    server.ClearRequests();
    EXPECT_TRUE(server.Requests().empty());
    // Clearing also resets the count this call waits on; with no time to wait it simply reports
    // that nothing has come since.
    EXPECT_FALSE(server.WaitForRequests(1, std::chrono::milliseconds(0)));
}

TEST(DevServerData, DemoFileHasTheDemoAccount) {
    ServiceModel model;
    std::string error;
    ASSERT_TRUE(LoadServiceModel(TOLVEX_SOURCE_DIR "/devserver/demo-data.json", model, error))
        << error;
    // The user and password come from the settings and have to match the account stored in the
    // demo file.
    const std::optional<DevAccount> demo = model.Account(DevSetting("TOLVEX_DEMO_USER"));
    ASSERT_TRUE(demo.has_value());
    EXPECT_TRUE(CheckPassword(DevSetting("TOLVEX_DEMO_PASSWORD"), demo->passwordHash));
    EXPECT_FALSE(demo->pending.empty());
    EXPECT_FALSE(demo->completed.empty());
    // Pending requests must be oldest first; equal arrival times are allowed.
    for (size_t i = 1; i < demo->pending.size(); ++i)
        EXPECT_LE(demo->pending[i - 1].arrivedAt, demo->pending[i].arrivedAt);
}

// A data file of one account with the given members besides its id and hash.
std::string OneAccount(const std::string& members) {
    // For "state": 2 this gives {"accounts": [{"user_id": "a", "password_hash": "h", "state":
    // 2}]}. The comma is added only with members, since JSON allows none before the closing brace.
    // Loading accepts "h" as a hash, as the valid file at the end of the next test shows.
    return R"({"accounts": [{"user_id": "a", "password_hash": "h")" +
           (members.empty() ? "" : ", " + members) + "}]}";
}

TEST(DevServerData, BadFilesAreRefusedWithTheFieldAndTheReason) {
    const std::string path = TOLVEX_BINARY_DIR "/devserver-bad-data.json";
    // Left open after the last name, so each case adds its own value and the closing brackets.
    const std::string request = R"({"key": "K1", "tel_num": "0101234", "minutes_ago": )";
    const struct {
        std::string content;
        // Indexes count from 0, so the second account is accounts[1]. A syntax error has a text
        // position instead: {"accounts": [ is 14 characters long, and column 15 is just past its
        // end.
        const char* place;
        const char* reason;
    } cases[] = {
        {"{\"accounts\": [", "line 1, column 15", "syntax error"},
        {"{}", "accounts", "is missing"},
        {R"({"accounts": [], "maintenance": "yes"})", "maintenance", "must be true or false"},
        {R"({"accounts": [], "versions": ["1.0", 2]})", "versions[1]", "must be a text"},
        {R"({"accounts": [{"user_id": "a", "password_hash": "h"}, {"user_id": 3}]})",
         "accounts[1].user_id", "must be a text"},
        {R"({"accounts": [{"user_id": "a"}]})", "accounts[0].password_hash", "is missing"},
        {OneAccount(R"("state": 3e9)"), "accounts[0].state", "a whole number from 0 to 1"},
        {OneAccount(R"("state": 2)"), "accounts[0].state", "a whole number from 0 to 1"},
        {OneAccount(R"("state": "1")"), "accounts[0].state", "a whole number from 0 to 1"},
        {OneAccount(R"("money": 1e30)"), "accounts[0].money", "a whole number from -"},
        {OneAccount(R"("money": 12.5)"), "accounts[0].money", "a whole number"},
        {OneAccount(R"("promote_count": 18446744073709551615)"), "accounts[0].promote_count",
         "a whole number from 0 to"},
        {OneAccount(R"("noti_limit_count": 3000000000)"), "accounts[0].noti_limit_count",
         "a whole number from 0 to 2147483647"},
        {OneAccount(R"("thread_interval": -5)"), "accounts[0].thread_interval",
         "a whole number from 0 to"},
        {OneAccount(R"("transfer_nums": ["0212345678", 5])"), "accounts[0].transfer_nums[1]",
         "must be a text"},
        {OneAccount(R"("pending": [)" + request + "1e17}]"), "accounts[0].pending[0].minutes_ago",
         "a whole number from 0 to"},
        {OneAccount(R"("completed": [{"key": "K0", "tel_num": "1"}, )" + request + "-1}]"),
         "accounts[0].completed[1].minutes_ago", "a whole number from 0 to"},
        {OneAccount(R"("new_requests_per_minute": 1e-300)"), "accounts[0].new_requests_per_minute",
         "must be 0 or from"},
        {OneAccount(R"("new_requests_per_minute": 1e9)"), "accounts[0].new_requests_per_minute",
         "must be 0 or from"},
        // A misspelt field is refused where it stands, at every level, not left unread.
        {R"({"accounts": [], "maintainance": true})", "maintainance", "unknown field"},
        {OneAccount(R"("mony": 5)"), "accounts[0].mony", "unknown field"},
        {OneAccount(R"("completed": [)" + request + R"(1, "tel": "1"}])"),
         "accounts[0].completed[0].tel", "unknown field"},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before it is loaded, and opening it again empties the file of the previous case.
        std::ofstream(path) << c.content;
        ServiceModel model;
        std::string error;
        EXPECT_FALSE(LoadServiceModel(path, model, error)) << c.content;
        // The message must start with the path and the exact place, while the reason may be any
        // part of what follows.
        EXPECT_EQ(error.rfind(path + ": " + c.place + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The limits themselves are accepted.
    std::ofstream(path) << OneAccount(
        R"("state": 1, "money": -9007199254740991, "new_requests_per_minute": 60, )"
        R"("pending": [)" +
        request + "0}]");
    ServiceModel model;
    std::string error;
    EXPECT_TRUE(LoadServiceModel(path, model, error)) << error;
    // This is -(2^53 - 1), a size at which a double still holds each whole number exactly, so the
    // value must come back without losing a digit.
    EXPECT_EQ(model.Account("a")->money, -9007199254740991);

    // Needed for the missing-file case, and also for mkfifo below, which fails if the path exists.
    std::remove(path.c_str());
    EXPECT_FALSE(LoadServiceModel(path, model, error));
    EXPECT_EQ(error, path + ": cannot open: No such file or directory");
    // A FIFO in the file's place is refused at once, not waited on for a writer.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(LoadServiceModel(path, model, error));
    EXPECT_EQ(error, path + ": not a regular file (a FIFO)");
    // A FIFO left behind would block the next run, where opening the path for writing waits for a
    // reader.
    std::remove(path.c_str());
}

}  // namespace
