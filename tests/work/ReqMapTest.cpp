// The request maps as a state reply fills them: ordered by key bytes, one record per key.
#include <gtest/gtest.h>

#include "tests/work/WorkTestSupport.h"
#include "work/Launchers.h"

namespace {

// The keys come out in the map's own iteration order, so comparing the result with a list checks
// the order as well as the content. They are copied under g_mutexApp, so the caller can compare
// without the lock.
std::vector<std::string> PendingKeys() {
    std::lock_guard lock(g_mutexApp);
    std::vector<std::string> vtKeys;
    for (const auto& [strKey, data] : g_mapReqConfNo) vtKeys.push_back(strKey);
    return vtKeys;
}

class ReqMapTest : public WorkTest {
protected:
    void Refresh(const std::string& strPendingReply) {
        // Drops the replies scripted by an earlier call, so a second Refresh in one test is
        // answered from its own text.
        Server().ClearFaults();
        Reply("0202", "0000&ok&1&50000&0212345678&3&120&5&30&60");
        Reply("0205", strPendingReply);
        ASSERT_EQ(LaunchAndWait(g_pCallFuncTimerOnly, GetQueryStateThread), 1);
    }
};

TEST_F(ReqMapTest, KeysAreOrderedByTheirBytesAPrefixFirst) {
    // "가" starts with the byte 0xEA, which sorts after every ASCII byte.
    Refresh(
        "0000&&A^20240105^093000^010^1&가^20240105^093000^011^1&9^20240105^093000^012^1&"
        "10^20240105^093000^013^1&1^20240105^093000^014^1&");
    // "10" comes before "9" because the bytes '1' and '9' decide, not the numbers.
    EXPECT_EQ(PendingKeys(), (std::vector<std::string>{"1", "10", "9", "A", "가"}));
}

TEST_F(ReqMapTest, RepeatedKeyKeepsTheLaterRecord) {
    Refresh(
        "0000&&K1^20240105^090000^0101111^5&K2^20240105^091000^0103333^7&"
        "K1^20240105^091500^0102222^9&");
    std::lock_guard lock(g_mutexApp);
    ASSERT_EQ(g_mapReqConfNo.size(), 2u);
    const CALL_DATA& k1 = g_mapReqConfNo.at("K1");
    EXPECT_EQ(k1.m_strReqTime, "091500");
    EXPECT_EQ(k1.m_strTelNum, "0102222");
    EXPECT_EQ(k1.m_strPassMin, "9");
}

TEST_F(ReqMapTest, EachRefreshReplacesThePendingMapWhole) {
    // The second reply names neither K1 nor K2; a merge would leave three keys.
    Refresh("0000&&K1^20240105^090000^0101111^5&K2^20240105^091000^0103333^7&");
    Refresh("0000&&K3^20240105^092000^0104444^1&");
    EXPECT_EQ(PendingKeys(), (std::vector<std::string>{"K3"}));
}

}  // namespace
