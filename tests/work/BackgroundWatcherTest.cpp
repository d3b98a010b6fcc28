// The background watcher on a simulated clock: the test lets it sleep one second at a time and
// moves the clock, against the development server, with its notifications recorded.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <iterator>

#include "protocol/ServerEnv.h"
#include "tests/work/WorkTestSupport.h"
#include "util/MyTime.h"
#include "work/Launchers.h"
#include "work/NotiSink.h"

namespace {

using Texts = std::vector<std::string>;

// 15 January 2024, 12:00:00 local time: far from any daylight-saving change.
std::int64_t StartEpoch() {
    std::tm tmStart{};
    tmStart.tm_year = 2024 - 1900;
    tmStart.tm_mon = 0;
    tmStart.tm_mday = 15;
    tmStart.tm_hour = 12;
    tmStart.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tmStart));
}

// "YYYYMMDD" and "HHMMSS" of a moment, local time.
std::pair<std::string, std::string> DateAndTime(std::int64_t nEpoch) {
    const std::time_t t = static_cast<std::time_t>(nEpoch);
    std::tm tmLocal{};
    localtime_r(&t, &tmLocal);
    char szDate[16];
    char szTime[16];
    std::strftime(szDate, sizeof(szDate), "%Y%m%d", &tmLocal);
    std::strftime(szTime, sizeof(szTime), "%H%M%S", &tmLocal);
    return {szDate, szTime};
}

// A state reply with the given request count.
std::string StateReply(int nCount) {
    return "0000&ok&1&50000&0212345678&" + std::to_string(nCount) + "&120&5&30&60";
}

// A pending record of a request made nAgeMinutes before the clock's current time.
std::string PendingRecord(const std::string& strKey, int nAgeMinutes) {
    const auto [strDate, strTime] = DateAndTime(SimulatedTime::Instance().Now() - nAgeMinutes * 60);
    return strKey + "^" + strDate + "^" + strTime + "^01012345678^" + std::to_string(nAgeMinutes);
}

class WatcherTest : public WorkTest {
protected:
    void SetUp() override {
        WorkTest::SetUp();
        NotiRecorder().Clear();
        SetNotiSink(&NotiRecorder::Record);
        SimulatedTime::Instance().Install(StartEpoch());
        {
            std::lock_guard lock(g_mutexApp);
            g_strUserID = "user1";
            g_nThreadInterval = 0;
            g_nNotiLimitCount = 5;
            g_nPassLimitTime = 30;
        }
        CheckBackgroundDBData();
        ASSERT_TRUE(SimulatedTime::Instance().WaitSleeping());
    }

    void TearDown() override {
        // The watcher ends only by its two-hour rule; end it so no thread outlives the test.
        if (!m_bEnded) {
            g_bGlobalThreadEnable = true;
            SimulatedTime::Instance().Jump(3 * 3600);
            SimulatedTime::Instance().ReleaseNoWait();
            ExpectEnded();
        }
        SetNotiSink(nullptr);
        SimulatedTime::Instance().Uninstall();
        WorkTest::TearDown();
    }

    // What the background hook does: the reference time first, then the flag.
    void EnterBackground() {
        {
            std::lock_guard lock(g_mutexApp);
            g_beforeTime = CMyTime::GetCurrentTimeEx();
        }
        g_bGlobalThreadEnable = true;
    }

    // Lets the watcher run n seconds, one sleep at a time.
    void Tick(int nSeconds) {
        for (int i = 0; i < nSeconds; ++i) ASSERT_TRUE(SimulatedTime::Instance().Release());
    }

    size_t Polls() const { return Requests("0202").size(); }

    // Waits until the watcher has ended through the two-hour rule.
    void ExpectEnded() {
        EXPECT_TRUE(WaitFor([&] { return m_log.Contains("close app"); }));
        EXPECT_TRUE(StepUntil([&] { return EndRequested(); }));
        m_bEnded = true;
    }

    bool m_bEnded = false;
};

TEST_F(WatcherTest, IdleUntilArmedThenPollsEveryIntervalFromTheEntry) {
    {
        std::lock_guard lock(g_mutexApp);
        g_nThreadInterval = 60;
    }
    Reply("0202", StateReply(0));
    Tick(120);
    EXPECT_EQ(Polls(), 0u);

    EnterBackground();
    Tick(59);
    EXPECT_EQ(Polls(), 0u);
    Tick(1);
    EXPECT_EQ(Polls(), 1u);
    Tick(59);
    EXPECT_EQ(Polls(), 1u);
    Tick(1);
    EXPECT_EQ(Polls(), 2u);
    // A count of 0 asks for no list.
    EXPECT_EQ(Requests("0205").size(), 0u);
    EXPECT_EQ(Requests("0202").front(), "0202&0000&user1&&");
}

struct NotiCase {
    const char* szName;
    std::string strState;    // the state reply
    std::string strPending;  // the pending-list reply
    int nNotiLimitCount;
    int nPassLimitTime;
    size_t nListQueries;
    const char* szDetail;  // the notification's detail text; null: no notification
    int nCount = 0;        // the count its headline carries
};

std::string Pending(std::initializer_list<std::string> records) {
    std::string strReply = "0000&";
    for (const std::string& r : records) strReply += "&" + r;
    return strReply;
}

class WatcherNotiTest : public WatcherTest, public ::testing::WithParamInterface<int> {};

// Built once the clock is installed, since the request times are relative to it.
std::vector<NotiCase> NotiCases() {
    const std::string strOld = PendingRecord("K1", 90);
    // clang-format off
    return {
        {"BelowBothLimits", StateReply(3), Pending({PendingRecord("K1", 10)}), 5, 30, 1, nullptr},
        {"FirstRequestOverdue", StateReply(3), Pending({PendingRecord("K1", 40)}), 5, 30, 1,
         "음성홍보 통화요청(3)건, 경과시간(40)분", 3},
        {"CountAtLimit", StateReply(5), Pending({PendingRecord("K1", 10)}), 5, 30, 1,
         "음성홍보 통화요청(5)건, 경과시간(0)분", 5},
        // Only the first record in reply order counts, not the oldest.
        {"FirstRecordNotOldest", StateReply(3),
         Pending({PendingRecord("K1", 10), PendingRecord("K2", 50)}), 5, 30, 1, nullptr},
        {"CountZero", StateReply(0), Pending({strOld}), 0, 0, 0, nullptr},
        {"State9907", "9907&x", Pending({strOld}), 0, 0, 0, nullptr},
        {"StateRefused", "0001&x", Pending({strOld}), 0, 0, 0, nullptr},
        // The count comes from the state reply, whatever the list holds.
        {"EmptyListPassLimitZero", StateReply(2), "0000&", 5, 0, 1,
         "음성홍보 통화요청(2)건, 경과시간(0)분", 2},
        // A refused list is not tested for its code: it is an empty list.
        {"RefusedListCountsAsEmpty", StateReply(2), "0001&x", 5, 0, 1,
         "음성홍보 통화요청(2)건, 경과시간(0)분", 2},
    };
    // clang-format on
}

TEST_P(WatcherNotiTest, NotifiesByCountAndFirstRequestAge) {
    const NotiCase c = NotiCases().at(GetParam());
    {
        std::lock_guard lock(g_mutexApp);
        g_nNotiLimitCount = c.nNotiLimitCount;
        g_nPassLimitTime = c.nPassLimitTime;
    }
    Reply("0202", c.strState);
    Reply("0205", c.strPending);

    EnterBackground();
    Tick(1);

    EXPECT_EQ(Polls(), 1u);
    EXPECT_EQ(Requests("0205").size(), c.nListQueries);
    const std::vector<NotiRecorder::Noti> vtNotis = NotiRecorder().All();
    if (!c.szDetail) {
        EXPECT_TRUE(vtNotis.empty());
        return;
    }
    ASSERT_EQ(vtNotis.size(), 1u);
    // The headline carries the server's count, twice, then the detail.
    const std::string strHeadline = "음성홍보 통화요청 " + std::to_string(c.nCount) + "건";
    EXPECT_EQ(vtNotis[0].strText1, strHeadline);
    EXPECT_EQ(vtNotis[0].strText2, strHeadline);
    EXPECT_EQ(vtNotis[0].strText3, c.szDetail);
}

INSTANTIATE_TEST_SUITE_P(Rules, WatcherNotiTest,
                         ::testing::Range(0, static_cast<int>(NotiCases().size())),
                         [](const auto& info) {
                             return std::string(NotiCases().at(info.param).szName);
                         });

TEST_F(WatcherTest, DateThatIsNotEightDigitsKeepsTodayAndTakesTheTime) {
    // The record's date lost a digit; its time still says 40 minutes ago today.
    const auto [strDate, strTime] = DateAndTime(SimulatedTime::Instance().Now() + 1 - 40 * 60);
    Reply("0202", StateReply(1));
    Reply("0205", "0000&&K1^2023011^" + strTime + "^01012345678^40&");

    EnterBackground();
    Tick(1);

    ASSERT_EQ(NotiRecorder().All().size(), 1u);
    EXPECT_EQ(NotiRecorder().All()[0].strText3, "음성홍보 통화요청(1)건, 경과시간(40)분");
}

TEST_F(WatcherTest, PollUnderWayEndsThenReturningToForegroundStopsPolling) {
    Reply("0202", StateReply(5));
    Reply("0205", Pending({PendingRecord("K1", 1)}));
    EnterBackground();
    Tick(1);
    ASSERT_EQ(NotiRecorder().All().size(), 1u);

    // The foreground hook clears the flag while the next poll is in flight.
    SimulatedTime::Instance().ReleaseNoWait();
    ASSERT_TRUE(WaitFor([&] { return Polls() == 2; }));
    g_bGlobalThreadEnable = false;
    ASSERT_TRUE(SimulatedTime::Instance().WaitSleeping());
    EXPECT_EQ(Requests("0205").size(), 2u);
    EXPECT_EQ(NotiRecorder().All().size(), 2u);

    Tick(30);
    EXPECT_EQ(Polls(), 2u);
    EXPECT_EQ(NotiRecorder().All().size(), 2u);
}

TEST_F(WatcherTest, LogsTheFirstRefusedPollAndEveryChangeOfItsCode) {
    const std::string strToken = "TOKEN-7Q2X";
    {
        std::lock_guard lock(g_mutexApp);
        std::snprintf(g_pSrvEnv->m_szLoginToken, sizeof(g_pSrvEnv->m_szLoginToken), "%s",
                      strToken.c_str());
    }
    const std::string strLine = "CheckBackgroundDBData QueryState ";
    const struct {
        std::string strState;   // this poll's state reply
        std::string strLogged;  // the line it writes; empty: none
    } polls[] = {
        {StateReply(0), ""},  // accepted from the start: nothing to tell
        {"9002&other login", strLine + "(9002)"},
        {"9002&other login", ""},  // refused again alike: silent
        {"9002&", ""},
        {"9001&x", strLine + "(9001)"},
        {StateReply(0), strLine + "(0000)"},  // working again
        {StateReply(0), ""},
        {"9002&x", strLine + "(9002)"},
    };
    EnterBackground();
    bool bTokenLogged = false;
    for (size_t i = 0; i < std::size(polls); ++i) {
        Server().ClearFaults();
        Reply("0202", polls[i].strState);
        m_log.Clear();
        Tick(1);
        ASSERT_EQ(Polls(), i + 1);
        const Texts vtLines = WorkerLines();
        EXPECT_EQ(vtLines, polls[i].strLogged.empty() ? Texts{} : Texts{polls[i].strLogged})
            << "poll " << i;
        for (const std::string& strAny : m_log.Lines())
            bTokenLogged = bTokenLogged || strAny.find(strToken) != std::string::npos;
    }
    EXPECT_FALSE(bTokenLogged);
    EXPECT_TRUE(NotiRecorder().All().empty());  // the behaviour itself stays
}

TEST_F(WatcherTest, TwoHoursWithoutPollEndTheApplication) {
    {
        std::lock_guard lock(g_mutexApp);
        g_nThreadInterval = 7200;
    }
    Reply("0202", StateReply(0));
    EnterBackground();
    SimulatedTime::Instance().Jump(7198);
    Tick(1);
    EXPECT_FALSE(m_log.Contains("close app"));

    SimulatedTime::Instance().ReleaseNoWait();
    ExpectEnded();
    EXPECT_EQ(Polls(), 0u);
}

TEST_F(WatcherTest, ClockSetBackCountsEitherWayAndEndsAfterAFewPolls) {
    {
        std::lock_guard lock(g_mutexApp);
        g_nThreadInterval = 60;
    }
    Reply("0202", StateReply(0));
    EnterBackground();
    SimulatedTime::Instance().Jump(-3600);

    // 3 599 s behind: a poll, and the reference moves 3 599 s ahead; then 7 197 s: another.
    Tick(1);
    EXPECT_EQ(Polls(), 1u);
    Tick(1);
    EXPECT_EQ(Polls(), 2u);
    // Now more than two hours lie between the clock and the reference.
    SimulatedTime::Instance().ReleaseNoWait();
    ExpectEnded();
    EXPECT_EQ(Polls(), 2u);
}

}  // namespace
