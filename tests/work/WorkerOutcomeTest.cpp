// Every outcome row of every request worker against the development server: the result value,
// the shared state written or left alone, the log line, and the number of attempts.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "protocol/Exchange.h"
#include "protocol/ServerEnv.h"
#include "tests/work/WorkTestSupport.h"
#include "work/Launchers.h"

namespace {

// What the server does with one operation code.
struct ScriptStep {
    std::string strOp;
    std::string strReply;  // empty: close the connection without a reply (a failed exchange)
};

struct OutcomeCase {
    const char* szName;
    void (*fnLaunch)();
    bool bRefreshSlot;  // posts g_pCallFuncTimerOnly instead of g_pCallFunc
    std::vector<ScriptStep> vtScript;
    int nResultType;
    std::vector<std::string> vtLog;  // the worker's own lines
    // Requests the server saw per operation code, that is the attempts.
    std::vector<std::pair<std::string, size_t>> vtRequests;
    void (*fnCheck)();  // the shared state afterwards, read under the lock
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OutcomeCase& c, std::ostream* pOut) {
    *pOut << c.szName;
}

const char* const kPassword = "s3cret-pw";
const char* const kRecvError = "NetWork Recv Error code(0)";

std::string With(const char* szFormat, const char* szText) {
    char szLine[256];
    std::snprintf(szLine, sizeof(szLine), szFormat, szText);
    return szLine;
}

const char* const kStateReply = "0000&ok&1&50000&0212345678&3&120&5&30&60";
const char* const kPendingReply =
    "0000&&K1^20240105^093000^01012345678^15&K2^20240105^094500^01099998888^3&";
const char* const kCompleteReply = "0000&&C1^20240104^170000^0105550000^600&";

// Values of an earlier run, so that "left alone" and "emptied" can be told apart.
void FillPrevious() {
    std::lock_guard lock(g_mutexApp);
    std::strcpy(g_pSrvEnv->m_szLoginToken, "OLDTOKEN");
    g_strUserID = "user1";
    g_strPopupPrefix = g_strPopupIndex = "old";
    g_strNowStatus = g_strRemainPay = g_strTrasferNum = "old";
    g_strReqConfCount = g_strRemainDBCount = g_strPromoteCount = "old";
    g_nPassLimitTime = g_nNotiLimitCount = g_nThreadInterval = 7;
    g_mapReqConfNo = {{"OLD", {"20230101", "000000", "0100", "1"}}};
    g_mapReqConfComplete = {{"OLD", {"20230101", "000000", "0100", "1"}}};
    g_vtTransferNum = {"old"};
}

void LoginLeftAlone() {
    EXPECT_STREQ(g_pSrvEnv->m_szLoginToken, "OLDTOKEN");
    EXPECT_EQ(g_strPopupPrefix, "old");
    EXPECT_EQ(g_strPopupIndex, "old");
}

void StateLeftAlone() {
    EXPECT_EQ(g_strNowStatus, "old");
    EXPECT_EQ(g_strTrasferNum, "old");
    EXPECT_EQ(g_nThreadInterval, 7);
    EXPECT_EQ(g_mapReqConfNo.count("OLD"), 1u);
    EXPECT_EQ(g_mapReqConfComplete.count("OLD"), 1u);
}

// The state of kStateReply.
void NewState() {
    EXPECT_EQ(g_strNowStatus, "1");
    EXPECT_EQ(g_strRemainPay, "50000");
    EXPECT_EQ(g_strTrasferNum, "0212345678");
    EXPECT_EQ(g_strReqConfCount, "3");
    EXPECT_EQ(g_strRemainDBCount, "120");
    EXPECT_EQ(g_nNotiLimitCount, 5);
    EXPECT_EQ(g_nPassLimitTime, 30);
    EXPECT_EQ(g_nThreadInterval, 60);
}

// ... with the pending map emptied (the full load's, before its list query).
void NewStateNoPending() {
    NewState();
    EXPECT_TRUE(g_mapReqConfNo.empty());
}

// ... with the pending map of the earlier run: the refresh replaces it only by a list.
void NewStateOldPending() {
    NewState();
    EXPECT_EQ(g_mapReqConfNo.size(), 1u);
    EXPECT_EQ(g_mapReqConfNo.count("OLD"), 1u);
}

void PendingOfReply() {
    ASSERT_EQ(g_mapReqConfNo.size(), 2u);
    const CALL_DATA& k1 = g_mapReqConfNo.at("K1");
    EXPECT_EQ(k1.m_strReqDate, "20240105");
    EXPECT_EQ(k1.m_strReqTime, "093000");
    EXPECT_EQ(k1.m_strTelNum, "01012345678");
    EXPECT_EQ(k1.m_strPassMin, "15");
    EXPECT_EQ(g_mapReqConfNo.at("K2").m_strTelNum, "01099998888");
}

void NewStateAndPending() {
    EXPECT_EQ(g_strNowStatus, "1");
    EXPECT_EQ(g_nThreadInterval, 60);
    PendingOfReply();
}

void PromoteLeftAlone() {
    EXPECT_EQ(g_strPromoteCount, "old");
}

void LoginCase() {
    GetUserInfoThread(kPassword);
}
void ProgStateCase() {
    SetChangeProgState("1");
}
void TransferChangeCase() {
    SetTransferNumThread("02-1234-5678");
}
void ReqConfCase() {
    SetChangeReqConf("K1");
}

void LoginStored() {
    EXPECT_STREQ(g_pSrvEnv->m_szLoginToken, "TOKEN-20-CHARS-00001");
    EXPECT_EQ(g_strPopupPrefix, "ad_in");
    EXPECT_EQ(g_strPopupIndex, "99");
}

void StateEmptied() {
    for (const std::string* pText : {&g_strNowStatus, &g_strRemainPay, &g_strTrasferNum,
                                     &g_strReqConfCount, &g_strRemainDBCount})
        EXPECT_EQ(*pText, "");
    EXPECT_EQ(g_nNotiLimitCount, 0);
    EXPECT_EQ(g_nPassLimitTime, 0);
    EXPECT_EQ(g_nThreadInterval, 0);
    EXPECT_TRUE(g_mapReqConfNo.empty());
}

void FullLoaded() {
    NewStateAndPending();
    ASSERT_EQ(g_mapReqConfComplete.size(), 1u);
    EXPECT_EQ(g_mapReqConfComplete.at("C1").m_strPassMin, "600");
}

void NewStateOldComplete() {
    NewStateNoPending();
    EXPECT_EQ(g_mapReqConfComplete.count("OLD"), 1u);
}

void NewStateAndPendingNoComplete() {
    NewStateAndPending();
    EXPECT_TRUE(g_mapReqConfComplete.empty());
}

void NewStateNoLists() {
    NewStateNoPending();
    EXPECT_TRUE(g_mapReqConfComplete.empty());
}

void CompleteEmpty() {
    EXPECT_TRUE(g_mapReqConfComplete.empty());
}
void TransferListEmpty() {
    EXPECT_TRUE(g_vtTransferNum.empty());
}
void TransferListOfReply() {
    EXPECT_EQ(g_vtTransferNum, (std::vector<std::string>{"0311112222", "0212345678"}));
}
void PromoteStored() {
    EXPECT_EQ(g_strPromoteCount, "1234");
}

const std::string kVersionFailed = With("GetVersionInfo (%s)", kRecvError);
const std::string kLoginFailed = With("GetUserInfoThread (%s)", kRecvError);
const std::string kRefreshStateFailed = With("GetQueryStateThread - QueryState(%s)", kRecvError);
const std::string kRefreshListFailed =
    With("GetQueryStateThread - QueryReqConfNoProcess(%s)", kRecvError);
const std::string kFullStateFailed = With("GetQueryAllDataThread - QueryState(%s)", kRecvError);
const std::string kFullPendingFailed =
    With("GetQueryAllDataThread - QueryReqConfNoProcess(%s)", kRecvError);
const std::string kFullCompleteFailed =
    With("GetQueryAllDataThread - QueryReqConfComplete(%s)", kRecvError);
const char* const kLoginOk = "0000&&20240105120000&TOKEN-20-CHARS-00001&ad_in&99";
const char* const kLoginLongToken = "0000&&20240105120000&TOKEN-21-CHARS-000001&ad_in&99";

// clang-format off
const std::vector<OutcomeCase> kCases = {
    // Version check: three attempts; the first test that matches decides.
    {"VersionFailed", GetAppVersionThread, false, {{"0001", ""}}, 0, {kVersionFailed}, {{"0001", 3}}, nullptr},
    {"VersionServerWork", GetAppVersionThread, false, {{"0001", "9999&x&1"}}, 0, {"CheckVersion - RES_ERROR_SERVER_WORK"}, {{"0001", 1}}, nullptr},
    {"VersionFlag0", GetAppVersionThread, false, {{"0001", "0000&&0"}}, 0, {"Need update"}, {}, nullptr},
    {"VersionNoFlag", GetAppVersionThread, false, {{"0001", "0000"}}, 0, {"Need update"}, {}, nullptr},
    {"VersionOtherCode", GetAppVersionThread, false, {{"0001", "0003&x&1"}}, 0, {"Need update"}, {}, nullptr},
    {"VersionFlag1", GetAppVersionThread, false, {{"0001", "0000&&1"}}, 1, {"Version ok"}, {}, nullptr},
    {"VersionFlag2", GetAppVersionThread, false, {{"0001", "0000&&2"}}, 0, {}, {}, nullptr},

    // Login: three attempts; refusals are never retried and change nothing.
    {"LoginFailed", LoginCase, false, {{"0201", ""}}, 0, {kLoginFailed}, {{"0201", 3}}, LoginLeftAlone},
    {"LoginOk", LoginCase, false, {{"0201", kLoginOk}}, 1, {}, {{"0201", 1}}, LoginStored},
    {"LoginUnknownUser", LoginCase, false, {{"0201", "0001&x"}}, 10, {"GetUserInfoThread - REQUEST_USER_ID_ERROR()"}, {{"0201", 1}}, LoginLeftAlone},
    {"LoginWrongPassword", LoginCase, false, {{"0201", "0002&x"}}, 11, {"GetUserInfoThread - REQUEST_PASSWORD_ERROR()"}, {{"0201", 1}}, LoginLeftAlone},
    {"LoginOtherCode", LoginCase, false, {{"0201", "9999&x"}}, 0, {}, {{"0201", 1}}, LoginLeftAlone},
    // A token that does not fit the 20 characters of its field fails the login.
    {"LoginTokenTooLong", LoginCase, false, {{"0201", kLoginLongToken}}, 0, {"GetUserInfoThread - login token too long(21)"}, {{"0201", 1}}, LoginLeftAlone},

    // Refresh: five attempts per query; "9907" is accepted by both.
    {"RefreshStateFailed", GetQueryStateThread, true, {{"0202", ""}}, 0, {kRefreshStateFailed}, {{"0202", 5}, {"0205", 0}}, StateLeftAlone},
    {"RefreshStateRefused", GetQueryStateThread, true, {{"0202", "0001&x"}}, 0, {"GetQueryStateThread - QueryState()"}, {{"0202", 1}, {"0205", 0}}, StateLeftAlone},
    {"RefreshOk", GetQueryStateThread, true, {{"0202", kStateReply}, {"0205", kPendingReply}}, 1, {}, {{"0202", 1}, {"0205", 1}}, NewStateAndPending},
    {"Refresh9907", GetQueryStateThread, true, {{"0202", "9907&x"}, {"0205", "9907&x"}}, 1, {}, {}, StateEmptied},
    {"RefreshListFailed", GetQueryStateThread, true, {{"0202", kStateReply}, {"0205", ""}}, 0, {kRefreshListFailed}, {{"0205", 5}}, NewStateOldPending},
    {"RefreshListRefused", GetQueryStateThread, true, {{"0202", kStateReply}, {"0205", "0001&x"}}, 0, {"GetQueryStateThread - QueryReqConfNoProcess()"}, {{"0205", 1}}, NewStateOldPending},

    // Full load: only "0000" for the state; "0001" is a settings error.
    {"FullStateFailed", GetQueryAllDataThread, false, {{"0202", ""}}, 0, {kFullStateFailed}, {{"0202", 5}}, StateLeftAlone},
    {"FullState0001", GetQueryAllDataThread, false, {{"0202", "0001&x"}}, 2, {"GetQueryAllDataThread - settring error(0001)"}, {{"0202", 1}, {"0205", 0}}, StateLeftAlone},
    {"FullState9907", GetQueryAllDataThread, false, {{"0202", "9907&x"}}, 0, {"GetQueryAllDataThread - QueryState(9907)"}, {{"0205", 0}}, StateLeftAlone},
    {"FullOk", GetQueryAllDataThread, false, {{"0202", kStateReply}, {"0205", kPendingReply}, {"0206", kCompleteReply}}, 1, {}, {{"0202", 1}, {"0205", 1}, {"0206", 1}}, FullLoaded},
    {"FullPendingFailed", GetQueryAllDataThread, false, {{"0202", kStateReply}, {"0205", ""}}, 0, {kFullPendingFailed}, {{"0205", 5}, {"0206", 0}}, NewStateOldComplete},
    {"FullPendingRefused", GetQueryAllDataThread, false, {{"0202", kStateReply}, {"0205", "0001&x"}}, 0, {"GetQueryAllDataThread - QueryReqConfNoProcess()"}, {{"0206", 0}}, NewStateOldComplete},
    {"FullCompleteFailed", GetQueryAllDataThread, false, {{"0202", kStateReply}, {"0205", kPendingReply}, {"0206", ""}}, 0, {kFullCompleteFailed}, {{"0206", 5}}, NewStateAndPendingNoComplete},
    {"FullComplete9907", GetQueryAllDataThread, false, {{"0202", kStateReply}, {"0205", "9907&x"}, {"0206", "9907&x"}}, 1, {}, {}, NewStateNoLists},
    {"FullCompleteRefused", GetQueryAllDataThread, false, {{"0202", kStateReply}, {"0205", kPendingReply}, {"0206", "0001&x"}}, 0, {"GetQueryAllDataThread - QueryReqConfComplete()"}, {{"0206", 1}}, CompleteEmpty},

    // Service state: three attempts, no shared state besides the result.
    {"ProgStateFailed", ProgStateCase, false, {{"0207", ""}}, 0, {"SetChangeProgState ChangeProgState ()"}, {{"0207", 3}}, StateLeftAlone},
    {"ProgStateOk", ProgStateCase, false, {{"0207", "0000&x"}}, 1, {}, {{"0207", 1}}, StateLeftAlone},
    {"ProgStateRefused", ProgStateCase, false, {{"0207", "0003&x"}}, 0, {"SetChangeProgState insert fail (0003)"}, {{"0207", 1}}, nullptr},

    // Transfer-number list: one attempt; the list is emptied on every path.
    {"TransferListFailed", GetTransferNumThread, false, {{"0204", ""}}, 0, {"GetTransferNumThread QueryTransferNumList ()"}, {{"0204", 1}}, TransferListEmpty},
    {"TransferListOk", GetTransferNumThread, false, {{"0204", "0000&&0311112222^A&&0212345678&"}}, 1, {}, {{"0204", 1}}, TransferListOfReply},
    {"TransferList9907", GetTransferNumThread, false, {{"0204", "9907&x"}}, 1, {}, {}, TransferListEmpty},
    {"TransferListRefused", GetTransferNumThread, false, {{"0204", "0001&x"}}, 0, {"GetTransferNumThread QueryTransferNumList (0001)"}, {}, TransferListEmpty},

    // Transfer-number change: one attempt; the shown number waits for the next state reply.
    {"TransferChangeFailed", TransferChangeCase, false, {{"0208", ""}}, 0, {"SetTransferNumThread ChangeTransferNum ()"}, {{"0208", 1}}, StateLeftAlone},
    {"TransferChangeOk", TransferChangeCase, false, {{"0208", "0000&x"}}, 1, {}, {{"0208", 1}}, StateLeftAlone},
    {"TransferChangeRefused", TransferChangeCase, false, {{"0208", "0005&x"}}, 0, {"SetTransferNumThread ChangeTransferNum (0005)"}, {}, nullptr},

    // Request handled: one attempt.
    {"ReqConfFailed", ReqConfCase, false, {{"0209", ""}}, 0, {"SetChangeReqConf ChangeReqConf ()"}, {{"0209", 1}}, StateLeftAlone},
    {"ReqConfOk", ReqConfCase, false, {{"0209", "0000&x"}}, 1, {}, {{"0209", 1}}, StateLeftAlone},
    {"ReqConfRefused", ReqConfCase, false, {{"0209", "0001&x"}}, 0, {"SetChangeReqConf ChangeReqConf (0001)"}, {}, nullptr},

    // Promotion count: one attempt; the line is the bare code.
    {"PromoteFailed", GetPromoteData, false, {{"0210", ""}}, 0, {""}, {{"0210", 1}}, PromoteLeftAlone},
    {"PromoteOk", GetPromoteData, false, {{"0210", "0000&&1234"}}, 1, {}, {{"0210", 1}}, PromoteStored},
    {"PromoteRefused", GetPromoteData, false, {{"0210", "0001&x"}}, 0, {"0001"}, {}, PromoteLeftAlone},
};
// clang-format on

class WorkerOutcomeTest : public WorkTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(WorkerOutcomeTest, ResultStateLogAndAttempts) {
    const OutcomeCase& c = GetParam();
    for (const ScriptStep& step : c.vtScript) {
        if (step.strReply.empty()) {
            CloseWithoutReply(step.strOp);
        } else {
            Reply(step.strOp, step.strReply);
        }
    }
    FillPrevious();

    EXPECT_EQ(LaunchAndWait(c.bRefreshSlot ? g_pCallFuncTimerOnly : g_pCallFunc, c.fnLaunch),
              c.nResultType);
    EXPECT_EQ(WorkerLines(), c.vtLog);
    for (const auto& [strOp, nCount] : c.vtRequests)
        EXPECT_EQ(Requests(strOp).size(), nCount) << "requests " << strOp;
    if (c.fnCheck) {
        std::lock_guard lock(g_mutexApp);
        c.fnCheck();
    }
    // The password reaches no log line, the transport's included.
    for (const std::string& strLine : m_log.Lines())
        EXPECT_EQ(strLine.find(kPassword), std::string::npos) << strLine;
}

INSTANTIATE_TEST_SUITE_P(Workers, WorkerOutcomeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.szName); });

// The arguments reach the server as the request fields, the login token included.
TEST_F(WorkTest, RequestsCarryUserTokenAndArguments) {
    Reply("0207", "0000&x");
    Reply("0208", "0000&x");
    Reply("0209", "0000&x");
    FillPrevious();

    LaunchAndWait(g_pCallFunc, [] { SetChangeProgState("1"); });
    LaunchAndWait(g_pCallFunc, [] { SetTransferNumThread("02-1234-5678"); });
    LaunchAndWait(g_pCallFunc, [] { SetChangeReqConf("K1"); });

    EXPECT_EQ(Requests("0207"), (std::vector<std::string>{"0207&0000&user1&OLDTOKEN&1&"}));
    // The number is sent as its digits alone, in order.
    EXPECT_EQ(Requests("0208"), (std::vector<std::string>{"0208&0000&user1&OLDTOKEN&0212345678&"}));
    EXPECT_EQ(Requests("0209"), (std::vector<std::string>{"0209&0000&user1&OLDTOKEN&K1&"}));
}

// A request refused before sending (a field holding "&" or "^", a body over 496 bytes) is
// not retried as a network failure would be: no attempt goes out, none waits, and the
// result says why, for the screen to tell the operator.
TEST_F(WorkTest, ARequestRefusedBeforeSendingIsNotRetried) {
    const std::string strFieldError = kFieldErrorText;
    const std::string strLengthError = kLengthErrorText;
    const struct {
        const char* szName;
        const char* szUserID;
        const char* szToken;
        void (*fnLaunch)();
        bool bRefreshSlot;
        int nResultType;
        std::string strLog;
        const char* szOp;
    } cases[] = {
        {"login, & in the user id", "us&er", "OLDTOKEN", LoginCase, false, kResultFieldRefused,
         "GetUserInfoThread (" + strFieldError + ")", "0201"},
        {"login, a body over 496 bytes", "", "OLDTOKEN", LoginCase, false, kResultLengthRefused,
         "GetUserInfoThread (" + strLengthError + ")", "0201"},
        {"service state, ^ in the token", "user1", "TO^KEN", ProgStateCase, false,
         kResultFieldRefused, "SetChangeProgState ChangeProgState ()", "0207"},
        {"refresh, ^ in the token", "user1", "TO^KEN", GetQueryStateThread, true,
         kResultFieldRefused, "GetQueryStateThread - QueryState(" + strFieldError + ")", "0202"},
        {"one attempt, ^ in the token", "user1", "TO^KEN", GetTransferNumThread, false,
         kResultFieldRefused, "GetTransferNumThread QueryTransferNumList ()", "0204"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szName);
        m_log.Clear();
        {
            std::lock_guard lock(g_mutexApp);
            g_strUserID = *c.szUserID ? c.szUserID : std::string(500, 'u');
            std::strcpy(g_pSrvEnv->m_szLoginToken, c.szToken);
        }
        EXPECT_EQ(LaunchAndWait(c.bRefreshSlot ? g_pCallFuncTimerOnly : g_pCallFunc, c.fnLaunch),
                  c.nResultType);
        EXPECT_EQ(WorkerLines(), std::vector<std::string>{c.strLog});
        EXPECT_EQ(AttemptTrace(), std::vector<std::string>{}) << "nothing sent, no sleep";
        EXPECT_TRUE(Requests(c.szOp).empty());
    }
}

// Limits beyond the int range saturate, as GetEncryptInt does, instead of wrapping to 0.
TEST_F(WorkTest, ServerLimitsBeyondTheIntRangeSaturate) {
    Reply("0202", "0000&ok&1&50000&0212345678&3&120&4294967296&-4294967297&99999999999999999999");
    Reply("0205", kPendingReply);
    FillPrevious();
    EXPECT_EQ(LaunchAndWait(g_pCallFuncTimerOnly, GetQueryStateThread), 1);
    std::lock_guard lock(g_mutexApp);
    EXPECT_EQ(g_nNotiLimitCount, INT_MAX);
    EXPECT_EQ(g_nPassLimitTime, INT_MIN);
    EXPECT_EQ(g_nThreadInterval, INT_MAX);
}

}  // namespace
