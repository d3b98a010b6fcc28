// The request texts as they reach the server, byte for byte; encrypted bodies are read back
// with the development server's own cipher.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "crypto/AESEncrypt.h"
#include "protocol/AccountProcess.h"
#include "protocol/Exchange.h"
#include "protocol/StatisProcess.h"
#include "protocol/VersionProcess.h"
#include "tests/protocol/ServerFixture.h"
#include "tests/support/LogCapture.h"

namespace {

// googletest builds a new fixture object for each test, so each test gets its own development
// server with an empty request list and no planned faults. g_SrvEnv, in contrast, is shared by the
// whole process, and a test that changes more than the address in it has to put it back.
class RequestTextTest : public ServerFixture {};

// Gives the hex length of an encrypted body: the plain length is rounded up to whole blocks of 16
// bytes, and each block becomes 32 hex characters. 11 bytes give 26 / 16 = 1 block, so 32; 22
// bytes give 37 / 16 = 2 blocks, so 64.
size_t HexLengthFor(size_t nPlain) {
    return (nPlain + 15) / 16 * 32;
}

TEST_F(RequestTextTest, EveryOperationSendsItsExactText) {
    const struct {
        const char* pszName;
        // Builds its own process object on each run, so no field set by one case can show up in
        // the text of another.
        std::function<bool()> run;
        std::string strText;  // plain form; an encrypted body as the server decrypts it
        bool bEncrypted;
    } cases[] = {
        {"version", [] { return CVersionProcess().GetVersionInfo(g_pSrvEnv->m_szAppVersionName); },
         "0001&0000&1.0.0.1", false},
        {"login", [] { return CAccountProcess().UserQuery("u1", "p1"); }, "0201&0000&u1&p1&", true},
        {"state", [] { return CAccountProcess().QueryState("u1", "T1"); }, "0202&0000&u1&T1&",
         false},
        {"state, no token", [] { return CAccountProcess().QueryState("u1", ""); }, "0202&0000&u1&&",
         false},
        {"transfer list", [] { return CAccountProcess().QueryTransferNumList("u1", "T1"); },
         "0204&0000&u1&T1&", false},
        {"pending", [] { return CAccountProcess().QueryReqConfNoProcess("u1", "T1"); },
         "0205&0000&u1&T1&", false},
        {"completed", [] { return CAccountProcess().QueryReqConfComplete("u1", "T1"); },
         "0206&0000&u1&T1&", false},
        {"set state", [] { return CAccountProcess().ChangeProgState("u1", "T1", "1"); },
         "0207&0000&u1&T1&1&", true},
        {"set transfer",
         [] { return CAccountProcess().ChangeTransferNum("u1", "T1", "0212345678"); },
         "0208&0000&u1&T1&0212345678&", true},
        {"handle", [] { return CAccountProcess().ChangeReqConf("u1", "T1", "K1"); },
         "0209&0000&u1&T1&K1&", true},
        {"promote count", [] { return CAccountProcess().QueryStatisCount("u1", "T1"); },
         "0210&0000&u1&T1&", false},
        {"time", [] { return CAccountProcess().QueryTime("u1"); }, "0299&0000&u1&", false},
        {"transaction log", [] { return CStatisProcess().SendTransactionLog("v1", "v2"); },
         "8101&0000&&v1&v2&", false},
        {"multi-game log",
         [] {
             // The items are joined without a separator between them, so i1 and i2 arrive as
             // "i1i2" in one field. Fields left unset still send their "&", which keeps the later
             // ones in place.
             CStatisProcess statis;
             statis.m_MultiGameLog.m_strValue1 = "a";
             statis.AddItem("i1");
             statis.AddItem("i2");
             statis.m_MultiGameLog.m_strValue7 = "z";
             return statis.SendMultiGameLog();
         },
         "8006&0000&&a&&i1i2&&&&z&1&", false},
    };
    for (const auto& c : cases) {
        // With the list emptied first, Last() can only return this case's request, or a default
        // record if none arrived.
        m_server.ClearRequests();
        ASSERT_TRUE(c.run()) << c.pszName;
        const DevRequestRecord record = Last();
        EXPECT_EQ(record.text, c.strText) << c.pszName;
        if (c.bEncrypted) {
            EXPECT_TRUE(record.decrypted) << c.pszName;
            // The code and its "&" make up the first five characters and stay readable in an
            // encrypted request too; the cipher covers what follows.
            const std::string strHex = record.raw.substr(5);
            EXPECT_EQ(record.raw.substr(0, 5), c.strText.substr(0, 5));
            // For the login, "0000&u1&p1&" is 11 bytes and takes 32 characters; for the transfer
            // number, "0000&u1&T1&0212345678&" is 22 bytes and takes 64.
            EXPECT_EQ(strHex.size(), HexLengthFor(c.strText.size() - 5)) << c.pszName;
            // The hex digits must be upper case; a lower-case digit fails here.
            EXPECT_EQ(strHex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        } else {
            EXPECT_EQ(record.raw, c.strText) << c.pszName;
        }
    }
}

TEST_F(RequestTextTest, EncryptedBodiesTakeWholeBlocks) {
    // "0000&" + user + "&" + password + "&": 16 bytes fill one block, 17 need two.
    CAccountProcess account;
    ASSERT_TRUE(account.UserQuery("abcd", "efghi"));
    // A body that fills its block exactly gets no further padding block. A padding scheme that
    // adds one in that case, as PKCS#7 does, would give 64 here.
    EXPECT_EQ(Last().raw.size(), 5u + 32u);
    ASSERT_TRUE(account.UserQuery("abcd", "efghij"));
    EXPECT_EQ(Last().raw.size(), 5u + 64u);
    // The decrypted text ends at the last "&", so the padding of the second block does not show up
    // as part of the password.
    EXPECT_EQ(Last().text, "0201&0000&abcd&efghij&");
    // The same body always gives the same cipher text.
    const std::string strFirst = Last().raw;
    // Nothing that changes from call to call, such as a random start value or state left by the
    // call before, may enter the encryption.
    ASSERT_TRUE(account.UserQuery("abcd", "efghij"));
    EXPECT_EQ(Last().raw, strFirst);
}

TEST_F(RequestTextTest, SeparatorsInFieldsAreRefusedBeforeAnythingIsSent) {
    // Each case makes its process object inside the lambda and hands the error text out through
    // the parameter, because the object is gone when the check runs.
    const std::function<bool(std::string&)> cases[] = {
        [](std::string& e) {
            CAccountProcess a;
            bool b = a.UserQuery("a&b", "p");
            e = a.m_strErrorText;
            return b;
        },
        [](std::string& e) {
            CAccountProcess a;
            bool b = a.UserQuery("u", "p&q");
            e = a.m_strErrorText;
            return b;
        },
        [](std::string& e) {
            // "^" is refused as well as "&": in the replies it separates the parts of one list
            // record, as in "K1^20240105^093000^010^15".
            CAccountProcess a;
            bool b = a.UserQuery("u^1", "p");
            e = a.m_strErrorText;
            return b;
        },
        [](std::string& e) {
            CAccountProcess a;
            bool b = a.QueryState("u", "t&");
            e = a.m_strErrorText;
            return b;
        },
        [](std::string& e) {
            CAccountProcess a;
            bool b = a.ChangeTransferNum("u", "t", "02&1");
            e = a.m_strErrorText;
            return b;
        },
        [](std::string& e) {
            CAccountProcess a;
            bool b = a.ChangeReqConf("u", "t", "K^1");
            e = a.m_strErrorText;
            return b;
        },
        [](std::string& e) {
            CAccountProcess a;
            bool b = a.ChangeProgState("u", "t", "1&");
            e = a.m_strErrorText;
            return b;
        },
        [](std::string& e) {
            CAccountProcess a;
            bool b = a.QueryTime("u&");
            e = a.m_strErrorText;
            return b;
        },
        [](std::string& e) {
            CVersionProcess v;
            bool b = v.GetVersionInfo("1.0&x");
            e = v.m_strErrorText;
            return b;
        },
        [](std::string& e) {
            CStatisProcess s;
            bool b = s.SendTransactionLog("a", "b^c");
            // CStatisProcess keeps its error in m_strStatisError, where the other two classes use
            // m_strErrorText; the wording has to be the same in both.
            e = s.m_strStatisError;
            return b;
        },
        [](std::string& e) {
            CStatisProcess s;
            // This value is put straight into the field and passes through no argument, so the
            // check has to look at the fields at the time of sending.
            s.m_PlayLog.m_strValue2 = "x&y";
            s.m_strCommand = "8003";
            bool b = s.SendPlayLog();
            e = s.m_strStatisError;
            return b;
        },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string strError;
        EXPECT_FALSE(cases[i](strError)) << i;
        EXPECT_EQ(strError, kFieldErrorText) << i;
    }
    // The list has not been cleared since the server started, so this one check covers every case
    // above.
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(RequestTextTest, PlainBodiesOver496BytesAreRefused) {
    CAccountProcess account;
    // "0000&" + user + "&p&" = 496 bytes: the longest body that fits 999 hex characters.
    ASSERT_TRUE(account.UserQuery(std::string(488, 'u').c_str(), "p"));
    EXPECT_EQ(Last().raw.size(), 5u + 992u);
    EXPECT_EQ(Last().text, "0201&0000&" + std::string(488, 'u') + "&p&");
    m_server.ClearRequests();
    // "0000&u&t&" is 9 bytes, the key 490 and the last "&" one: 500 in all, 4 over the limit.
    EXPECT_FALSE(account.ChangeReqConf("u", "t", std::string(490, 'k').c_str()));
    EXPECT_EQ(account.m_strErrorText, kLengthErrorText);
    EXPECT_TRUE(m_server.Requests().empty());
    // Plain operations carry long fields as they are.
    ASSERT_TRUE(account.QueryState(std::string(600, 'u').c_str(), "t"));
    EXPECT_EQ(Last().raw, "0202&0000&" + std::string(600, 'u') + "&t&");
}

TEST_F(RequestTextTest, ACipherErrorIsLoggedAndTheRequestStillGoesOut) {
    // A cipher that was never given a key makes Encrypt fail. It lives on this test's stack, so
    // g_SrvEnv must not point to it after the test ends.
    CAESEncrypt unkeyed;
    CAESEncrypt* pKeyed = g_pSrvEnv->m_pAESEncrypt;
    g_pSrvEnv->m_pAESEncrypt = &unkeyed;
    LogCapture log;
    CAccountProcess account;
    const bool bSent = account.UserQuery("u1", "secret-pw");
    // The keyed cipher goes back before the first check. The result waits in bSent for that
    // reason: an assertion that left the test earlier would leave later tests with a pointer to a
    // destroyed object.
    g_pSrvEnv->m_pAESEncrypt = pKeyed;
    EXPECT_TRUE(bSent);
    // After the error the body is empty and just the code goes out; the password is not sent in
    // plain form instead.
    EXPECT_EQ(Last().raw, "0201&");
    EXPECT_TRUE(log.Contains("CAccountProcess::SerializeResult exception(Encrypt exception 1)"));
    // The logged error must not carry the request it failed on, since that holds the password.
    for (const std::string& strLine : log.Lines())
        EXPECT_EQ(strLine.find("secret-pw"), std::string::npos) << strLine;
}

TEST_F(RequestTextTest, SerializeResultLeavesTheRequestForUnknownCodes) {
    CAccountProcess account;
    account.m_strRequest = "before";
    // The codes cover an empty one, one digit too few, one too many, the gap between 0202 and
    // 0204, and codes that belong to the version and statistics classes. For each, the old request
    // text comes back unchanged.
    for (const char* pszCode : {"", "020", "02020", "0203", "0001", "8101"}) {
        account.m_strCommand = pszCode;
        EXPECT_STREQ(account.SerializeResult(), "before") << pszCode;
    }
    // CStatisProcess behaves differently: for an unknown code it still writes the code and
    // "0000&", with no fields after them.
    CStatisProcess statis;
    statis.m_strCommand = "9999";
    EXPECT_STREQ(statis.SerializeResult(), "9999&0000&");
}

TEST_F(RequestTextTest, ConcurrentEncryptionsDoNotMix) {
    std::vector<std::thread> vtThreads;
    for (int t = 0; t < 6; ++t) {
        // Each call has its own CAccountProcess, so what the threads share is g_SrvEnv with its
        // one cipher. Without locking around it, one thread's body could end up in another's
        // request.
        vtThreads.emplace_back([t] {
            for (int i = 0; i < 8; ++i) {
                const std::string strUser = "user" + std::to_string(t);
                // The thread number is repeated in the password: round 5 of thread 3 sends "user3"
                // with "pass305", and 305 / 100 gives 3 again. A mixed request shows as two
                // different numbers.
                const std::string strPass = "pass" + std::to_string(t * 100 + i);
                CAccountProcess().UserQuery(strUser.c_str(), strPass.c_str());
            }
        });
    }
    for (std::thread& thread : vtThreads) thread.join();
    const std::vector<DevRequestRecord> vtRecords = m_server.Requests();
    // 6 threads with 8 requests each. The threads ignore what UserQuery returns, so a request that
    // failed to arrive is noticed here. The order of arrival is open, which is why each record is
    // checked by itself.
    ASSERT_EQ(vtRecords.size(), 48u);
    for (const DevRequestRecord& record : vtRecords) {
        ASSERT_TRUE(record.decrypted);
        const size_t nUser = record.text.find("user");
        ASSERT_NE(nUser, std::string::npos) << record.text;
        // Reads a single digit, so this holds for up to ten threads.
        const int t = record.text[nUser + 4] - '0';
        const int n = std::atoi(record.text.c_str() + record.text.find("pass") + 4);
        EXPECT_EQ(n / 100, t) << record.text;
    }
}

TEST_F(RequestTextTest, AFailedExchangeKeepsTheErrorTextAndLeavesTheRecords) {
    CAccountProcess account;
    m_server.AddFault("0205", FaultPlan::Reply("0000&&K1^20240105^093000^010^15"));
    ASSERT_TRUE(account.QueryReqConfNoProcess("u1", "T1"));
    // Eight values follow the result code and its text; the first ends up in m_strNowStatus and
    // the eighth in m_strThreadInterval.
    m_server.AddFault("0202", FaultPlan::Reply("0000&ok&1&2&3&4&5&6&7&8"));
    ASSERT_TRUE(account.QueryState("u1", "T1"));
    m_server.Stop();
    EXPECT_FALSE(account.QueryReqConfNoProcess("u1", "T1"));
    // rfind with position 0 tests for a prefix, so the message may go on after the code. 111 is
    // ECONNREFUSED on Linux: nothing listens on the port any more.
    EXPECT_EQ(account.m_strErrorText.rfind("NetWork Connect Error code(111)", 0), 0u)
        << account.m_strErrorText;
    EXPECT_FALSE(account.QueryState("u1", "T1"));
    ASSERT_EQ(account.m_vtReqConfNoProcess.size(), 1u);
    EXPECT_EQ(account.m_vtReqConfNoProcess[0].m_strReqKey, "K1");
    EXPECT_EQ(account.m_strNowStatus, "1");
    EXPECT_EQ(account.m_strThreadInterval, "8");
    // The result code is still the one from the last reply that arrived, so after a failed call it
    // says nothing about that call; the return value does.
    EXPECT_EQ(account.m_strResultCode, "0000");
}

TEST_F(RequestTextTest, SuccessWithoutDataLeavesTheListsAsTheyWere) {
    CAccountProcess account;
    m_server.AddFault("0206", FaultPlan::Reply("0000&&K1^20240105^093000^010^15&K2").Times(1));
    ASSERT_TRUE(account.QueryReqConfComplete("u1", "T1"));
    // "K2" has a key but none of the other parts, and still counts as a record.
    ASSERT_EQ(account.m_vtReqConfComplete.size(), 2u);
    m_server.AddFault("0206", FaultPlan::Reply("9907&x"));
    // True means that a reply came and was read, not that its code was "0000". This one has no
    // third field, so the list of two is left alone.
    EXPECT_TRUE(account.QueryReqConfComplete("u1", "T1"));
    EXPECT_EQ(account.m_strResultCode, "9907");
    EXPECT_EQ(account.m_strResultText, "x");
    EXPECT_EQ(account.m_vtReqConfComplete.size(), 2u);
}

TEST_F(RequestTextTest, AReplyOverTheBufferFailsAndGarbageStaysInsideIt) {
    CAccountProcess account;
    m_server.AddFault("0205", FaultPlan::Reply("0000&&K1^20240105^093000^010^15").Times(1));
    ASSERT_TRUE(account.QueryReqConfNoProcess("u1", "T1"));
    // A pending list of 1 MB: no shortened list, the one before stays.
    m_server.AddFault("0205", FaultPlan::Oversize(1 << 20, "&K^20240105^093000^010^15").Times(1));
    // A list is replaced once the whole reply is known to fit. Had the records been stored while
    // reading, "K" entries would stand here in place of K1.
    EXPECT_FALSE(account.QueryReqConfNoProcess("u1", "T1"));
    EXPECT_EQ(account.m_strErrorText, "Reply Length Error (over 8191 bytes)");
    ASSERT_EQ(account.m_vtReqConfNoProcess.size(), 1u);
    EXPECT_EQ(account.m_vtReqConfNoProcess[0].m_strReqKey, "K1");
    // 8 191 bytes still fit.
    m_server.AddFault("0204", FaultPlan::Oversize(8191, "&0212345678").Times(1));
    ASSERT_TRUE(account.QueryTransferNumList("u1", "T1")) << account.m_strErrorText;
    EXPECT_EQ(account.m_strResultCode, "0000");
    // 743 whole entries of 11 bytes take 8173 of the 8191; the start of the reply and the cut
    // entry share the other 18. The cut number is stored like the rest, as the reply itself does
    // not show that it is short.
    EXPECT_EQ(account.m_vtTransferNum.size(), 744u);  // 743 whole, and the one the server cut

    m_server.AddFault("0202", FaultPlan::Garbage());
    // Unreadable bytes still count as a reply, so the call succeeds; they must not pass for the
    // success code.
    ASSERT_TRUE(account.QueryState("u1", "T1"));
    EXPECT_NE(account.m_strResultCode, "0000");
}

}  // namespace
