// The shared state as the library is loaded, before anything has run. Its own executable, so
// that no other test has touched the state first.
#include <gtest/gtest.h>

#include <cstdlib>

#include "util/MyTime.h"
#include "work/SharedState.h"

namespace {

TEST(SharedStateInitial, EveryGlobalStartsAtItsInitialValue) {
    CMyTime now = CMyTime::GetCurrentTimeEx();
    std::lock_guard lock(g_mutexApp);
    EXPECT_EQ(g_pUiEngine, nullptr);
    EXPECT_EQ(g_pUserKey, nullptr);
    EXPECT_EQ(g_pTolvex, nullptr);
    EXPECT_FALSE(g_bTolvexActive);
    EXPECT_FALSE(static_cast<bool>(g_pCallFunc));
    EXPECT_FALSE(static_cast<bool>(g_pCallFuncTimerOnly));
    EXPECT_EQ(g_nResultType, 0);
    for (const std::string* pText :
         {&g_strUserID, &g_strPopupPrefix, &g_strPopupIndex, &g_strNowStatus, &g_strRemainPay,
          &g_strTrasferNum, &g_strReqConfCount, &g_strRemainDBCount, &g_strPromoteCount})
        EXPECT_TRUE(pText->empty());
    // The watcher's limits are 0 until the first state reply, and it is not armed.
    EXPECT_EQ(g_nPassLimitTime, 0);
    EXPECT_EQ(g_nNotiLimitCount, 0);
    EXPECT_EQ(g_nThreadInterval, 0);
    EXPECT_FALSE(g_bGlobalThreadEnable.load());
    EXPECT_TRUE(g_mapReqConfNo.empty());
    EXPECT_TRUE(g_mapReqConfComplete.empty());
    EXPECT_TRUE(g_vtTransferNum.empty());
    EXPECT_FALSE(g_bCalled);
    // The reference time is the load time: moments ago, not a zero date.
    CMyTime before = g_beforeTime;
    EXPECT_LE(std::abs(before.GetIntervalSecond(now)), 60);
}

}  // namespace
