// An operator's session against the development server's service model, without scripts:
// the workers in the order the screen starts them, the login token carrying every later
// request, and the model's replies landing in the shared state.
#include <gtest/gtest.h>

#include "devserver/PasswordHash.h"
#include "protocol/ServerEnv.h"
#include "tests/work/WorkTestSupport.h"
#include "work/Launchers.h"

namespace {

class SessionTest : public WorkTest {
protected:
    // The base SetUp goes first: it resets the shared state and starts the server. The user ID is
    // therefore stored after it, or the reset would come on top of it.
    void SetUp() override {
        WorkTest::SetUp();
        DevAccount account;
        account.userId = "op1";
        account.passwordHash = HashPassword("pw-123");
        account.money = 50000;
        account.transferNum = "02-1234-5678";
        account.transferNums = {"02-1234-5678", "031-111-2222"};
        account.promoteCount = 42;
        account.remainDBCount = 120;
        account.popupPrefix = "ad_it";
        account.popupIndex = "2";
        Server().Model().AddAccount(account);
        // The model is given the version the client itself reports, which is what lets
        // GetAppVersionThread end with 1.
        Server().Model().SetVersions({g_pSrvEnv->m_szAppVersionName});
        // The last argument is the request's age in minutes: 40 here comes back as m_strPassMin
        // "40" in the first refresh. The model makes up the keys, so they are kept for the
        // lookups.
        m_strOldKey = Server().Model().AddPendingRequest("op1", "01011112222", 40);
        m_strNewKey = Server().Model().AddPendingRequest("op1", "01033334444", 5);
        std::lock_guard lock(g_mutexApp);
        g_strUserID = "op1";
    }

    std::string m_strOldKey;
    std::string m_strNewKey;
};

TEST_F(SessionTest, LoginTokenCarriesEveryLaterRequest) {
    ASSERT_EQ(LaunchAndWait(g_pCallFunc, GetAppVersionThread), 1);
    ASSERT_EQ(LaunchAndWait(g_pCallFunc, [] { GetUserInfoThread("pw-123"); }), 1);
    {
        std::lock_guard lock(g_mutexApp);
        // Compares the client's copy of the token with the one the model stored for the account,
        // so a login that succeeds without saving its token fails here.
        EXPECT_EQ(g_pSrvEnv->m_szLoginToken, Server().Model().Account("op1")->loginToken);
        EXPECT_EQ(g_strPopupPrefix, "ad_it");
        EXPECT_EQ(g_strPopupIndex, "2");
    }

    ASSERT_EQ(LaunchAndWait(g_pCallFunc, GetQueryAllDataThread), 1);
    {
        std::lock_guard lock(g_mutexApp);
        EXPECT_EQ(g_strNowStatus, "0");
        EXPECT_EQ(g_strRemainPay, "50000");
        EXPECT_EQ(g_strTrasferNum, "02-1234-5678");
        EXPECT_EQ(g_strReqConfCount, "2");
        EXPECT_EQ(g_strRemainDBCount, "120");
        // SetUp sets none of these three limits; 5, 30 and 60 are the model's own values.
        EXPECT_EQ(g_nNotiLimitCount, 5);
        EXPECT_EQ(g_nPassLimitTime, 30);
        EXPECT_EQ(g_nThreadInterval, 60);
        ASSERT_EQ(g_mapReqConfNo.size(), 2u);
        EXPECT_EQ(g_mapReqConfNo.at(m_strOldKey).m_strTelNum, "01011112222");
        EXPECT_EQ(g_mapReqConfNo.at(m_strOldKey).m_strPassMin, "40");
        EXPECT_TRUE(g_mapReqConfComplete.empty());
    }

    // The operator starts the service, picks another number and handles the older request.
    ASSERT_EQ(LaunchAndWait(g_pCallFunc, [] { SetChangeProgState("1"); }), 1);
    ASSERT_EQ(LaunchAndWait(g_pCallFunc, [] { SetTransferNumThread("031-111-2222"); }), 1);
    ASSERT_EQ(LaunchAndWait(g_pCallFunc, [&] { SetChangeReqConf(m_strOldKey); }), 1);
    // This looks at the server's side only. The client's g_strNowStatus is checked after the next
    // refresh has fetched the new state.
    EXPECT_EQ(Server().Model().Account("op1")->state, 1);

    // The refresh hands its result to g_pCallFuncTimerOnly, not to the slot the operator's actions
    // use, so the wait has to be on that slot. With the older request handled, the pending count
    // falls from "2" to "1" and only m_strNewKey is left.
    ASSERT_EQ(LaunchAndWait(g_pCallFuncTimerOnly, GetQueryStateThread), 1);
    ASSERT_EQ(LaunchAndWait(g_pCallFunc, GetTransferNumThread), 1);
    ASSERT_EQ(LaunchAndWait(g_pCallFunc, GetPromoteData), 1);
    {
        std::lock_guard lock(g_mutexApp);
        EXPECT_EQ(g_strNowStatus, "1");
        EXPECT_EQ(g_strTrasferNum, "031-111-2222");
        EXPECT_EQ(g_strReqConfCount, "1");
        ASSERT_EQ(g_mapReqConfNo.size(), 1u);
        EXPECT_EQ(g_mapReqConfNo.count(m_strNewKey), 1u);
        EXPECT_EQ(g_vtTransferNum, (std::vector<std::string>{"02-1234-5678", "031-111-2222"}));
        EXPECT_EQ(g_strPromoteCount, "42");
    }
    // The capture covers the whole session, so a message from any later worker would show up as an
    // extra line.
    EXPECT_EQ(WorkerLines(), (std::vector<std::string>{"Version ok"}));
}

TEST_F(SessionTest, WrongPasswordKeepsTheSessionOfTheEarlierLogin) {
    ASSERT_EQ(LaunchAndWait(g_pCallFunc, [] { GetUserInfoThread("pw-123"); }), 1);
    // A copy taken before the second login, so that the later comparison is with the earlier token
    // and not with whatever the account holds by then.
    const std::string strToken = Server().Model().Account("op1")->loginToken;

    EXPECT_EQ(LaunchAndWait(g_pCallFunc, [] { GetUserInfoThread("pw-124"); }), 11);
    // The single line also shows that the successful login before it logged nothing.
    EXPECT_EQ(WorkerLines(),
              (std::vector<std::string>{"GetUserInfoThread - REQUEST_PASSWORD_ERROR()"}));
    {
        std::lock_guard lock(g_mutexApp);
        EXPECT_EQ(g_pSrvEnv->m_szLoginToken, strToken);
    }
    // The token still opens the account.
    EXPECT_EQ(LaunchAndWait(g_pCallFunc, GetPromoteData), 1);
}

}  // namespace
