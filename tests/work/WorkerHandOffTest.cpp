// The hand-off of a worker's result: attempts and sleeps before the one post, which slot content
// is posted, and two slots in flight at once.
#include <gtest/gtest.h>

#include "protocol/ServerEnv.h"
#include "tests/work/WorkTestSupport.h"
#include "work/Launchers.h"

namespace {

using Trace = std::vector<std::string>;

TEST_F(WorkTest, ThreeAttemptWorkerAgainstClosedPortPostsOnceAfterTwoSleeps) {
    g_pSrvEnv->m_nServerPort = ClosedLoopbackPort();
    int nRuns = 0;
    Trace vtTraceAtRun;
    StoreContinuation(g_pCallFunc, [&] {
        ++nRuns;
        vtTraceAtRun = AttemptTrace();
    });

    SetChangeProgState("1");
    ASSERT_TRUE(StepUntil([&] { return nRuns > 0; }));
    StepFrames(10);

    EXPECT_EQ(nRuns, 1);
    EXPECT_EQ(vtTraceAtRun, (Trace{"send", "sleep", "send", "sleep", "send"}));
    EXPECT_EQ(g_nResultType, 0);
    EXPECT_EQ(WorkerLines(), (Trace{"SetChangeProgState ChangeProgState ()"}));
}

TEST_F(WorkTest, RefusedRequestPostsAfterOneReplyWithoutRetry) {
    Reply("0201", "0002&x");
    Trace vtTraceAtRun;
    StoreContinuation(g_pCallFunc, [&] { vtTraceAtRun = AttemptTrace(); });

    GetUserInfoThread("pw");
    ASSERT_TRUE(StepUntil([&] { return !vtTraceAtRun.empty(); }));

    EXPECT_EQ(vtTraceAtRun, (Trace{"send"}));
    EXPECT_EQ(Requests("0201").size(), 1u);
    EXPECT_EQ(g_nResultType, 11);
}

TEST_F(WorkTest, OneAttemptWorkerThatFailsSleepsOnceBeforeItPosts) {
    g_pSrvEnv->m_nServerPort = ClosedLoopbackPort();
    Trace vtTraceAtRun;
    StoreContinuation(g_pCallFunc, [&] { vtTraceAtRun = AttemptTrace(); });

    GetPromoteData();
    ASSERT_TRUE(StepUntil([&] { return !vtTraceAtRun.empty(); }));

    EXPECT_EQ(vtTraceAtRun, (Trace{"send", "sleep"}));
    EXPECT_EQ(g_nResultType, 0);
}

// Counts the copies made of it, so the test sees the worker take its copy of the slot.
struct CopyCounted {
    std::shared_ptr<std::atomic<int>> pCopies;
    std::shared_ptr<std::atomic<int>> pRuns;
    CopyCounted(std::shared_ptr<std::atomic<int>> copies, std::shared_ptr<std::atomic<int>> runs)
        : pCopies(std::move(copies)), pRuns(std::move(runs)) {}
    CopyCounted(const CopyCounted& other) : pCopies(other.pCopies), pRuns(other.pRuns) {
        ++*pCopies;
    }
    void operator()() const { ++*pRuns; }
};

TEST_F(WorkTest, ContinuationStoredAfterThePostIsNotTheOneThatRuns) {
    Reply("0210", "0000&&5");
    auto pCopies = std::make_shared<std::atomic<int>>(0);
    auto pFirstRuns = std::make_shared<std::atomic<int>>(0);
    {
        std::lock_guard lock(g_mutexApp);
        g_pCallFunc = CopyCounted(pCopies, pFirstRuns);
    }
    const int nStored = pCopies->load();

    GetPromoteData();
    // Wait, without stepping the engine, until the worker has copied the slot.
    ASSERT_TRUE(WaitFor([&] { return pCopies->load() > nStored; }));
    auto pSecondRuns = std::make_shared<std::atomic<int>>(0);
    StoreCounting(g_pCallFunc, pSecondRuns);
    ASSERT_TRUE(StepUntil([&] { return pFirstRuns->load() > 0; }));
    StepFrames(10);

    EXPECT_EQ(pFirstRuns->load(), 1);
    EXPECT_EQ(pSecondRuns->load(), 0);
    // Posting does not empty the slot: it still holds the later continuation.
    std::lock_guard lock(g_mutexApp);
    ASSERT_TRUE(static_cast<bool>(g_pCallFunc));
    g_pCallFunc();
    EXPECT_EQ(pSecondRuns->load(), 1);
}

TEST_F(WorkTest, ContinuationStoredWhileTheWorkerRunsIsTheOneThatRuns) {
    // The worker's exchange fails and it sleeps in a gate the test holds, so the slot is
    // replaced while the worker is between its attempt and its hand-off.
    SimulatedTime& time = SimulatedTime::Instance();
    time.Install();
    g_pSrvEnv->m_nServerPort = ClosedLoopbackPort();
    auto pFirstRuns = std::make_shared<std::atomic<int>>(0);
    auto pSecondRuns = std::make_shared<std::atomic<int>>(0);
    StoreCounting(g_pCallFunc, pFirstRuns);

    GetPromoteData();
    ASSERT_TRUE(time.WaitSleeping());
    StoreCounting(g_pCallFunc, pSecondRuns);
    time.ReleaseNoWait();
    ASSERT_TRUE(StepUntil([&] { return pSecondRuns->load() > 0; }));
    StepFrames(10);
    time.Uninstall();

    EXPECT_EQ(pFirstRuns->load(), 0);
    EXPECT_EQ(pSecondRuns->load(), 1);
}

TEST_F(WorkTest, RefreshAndActionInFlightTogetherEachRunTheirOwnContinuationOnce) {
    // Both replies are held back, so both workers are in flight at the same time.
    Server().AddFault("0202",
                      FaultPlan::Reply("0000&ok&1&50000&0212345678&3&120&5&30&60").After(300));
    Reply("0205", "0000&&K1^20240105^093000^01012345678^15&");
    Server().AddFault("0210", FaultPlan::Reply("0000&&77").After(300));
    auto pRefreshRuns = std::make_shared<std::atomic<int>>(0);
    auto pActionRuns = std::make_shared<std::atomic<int>>(0);
    StoreCounting(g_pCallFuncTimerOnly, pRefreshRuns);
    StoreCounting(g_pCallFunc, pActionRuns);

    GetQueryStateThread();
    GetPromoteData();
    ASSERT_TRUE(StepUntil([&] { return pRefreshRuns->load() > 0 && pActionRuns->load() > 0; }));
    StepFrames(10);

    EXPECT_EQ(pRefreshRuns->load(), 1);
    EXPECT_EQ(pActionRuns->load(), 1);
    std::lock_guard lock(g_mutexApp);
    EXPECT_EQ(g_strPromoteCount, "77");
    EXPECT_EQ(g_mapReqConfNo.count("K1"), 1u);
}

}  // namespace
