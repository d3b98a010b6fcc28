/*
 * Checks the statistics texts, first as they are put together in memory and then as the server
 * receives them. AddChar and AddItem collect until ClearPlayLog, and m_strCommand, set beforehand,
 * selects the layout that is written. The sending tests may replace the process-wide clock and the
 * build model in g_SrvEnv, so their fixture resets both.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "protocol/StatisProcess.h"
#include "tests/protocol/ServerFixture.h"
#include "util/TimeSource.h"

namespace {

std::string Repeat(const std::string& strText, int n) {
    std::string strOut;
    for (int i = 0; i < n; ++i) strOut += strText;
    return strOut;
}

TEST(StatisItems, FillItemsPadsToFiveEntries) {
    CStatisProcess statis;
    // Missing entries are filled with "0000", but entries present are neither widened nor cut, and
    // a sixth is kept.
    EXPECT_EQ(statis.fillItems({}), Repeat("0000", 5));
    EXPECT_EQ(statis.fillItems({"A001", "A002"}), "A001A002" + Repeat("0000", 3));
    EXPECT_EQ(statis.fillItems({"1", "2", "3", "4", "5", "6"}), "123456");
    statis.AddChar("a");
    statis.AddChar("b");
    EXPECT_EQ(statis.m_PlayLog.m_strChars, "ab");
    // Index 0 goes to the first list and 7 to the third; without an index the item goes to the
    // multi-game log.
    statis.AddItem(0, "F1");
    statis.AddItem(7, "T1");
    statis.AddItem("M1");
    EXPECT_EQ(statis.m_vtItemFirst, std::vector<std::string>{"F1"});
    EXPECT_EQ(statis.m_vtItemThird, std::vector<std::string>{"T1"});
    EXPECT_EQ(statis.m_MultiGameLog.m_strItems, "M1");
    statis.ClearPlayLog();
    EXPECT_EQ(statis.m_PlayLog.m_strChars, "");
    EXPECT_TRUE(statis.m_vtItemFirst.empty());
    EXPECT_TRUE(statis.m_vtItemThird.empty());
    EXPECT_EQ(statis.m_MultiGameLog.m_strItems, "");
    statis.m_strCommand = "8006";
    // The closing "1" is not a collected value, so clearing leaves it.
    EXPECT_STREQ(statis.SerializeResult(), "8006&0000&&&&&&&&&1&");
}

class StatisSendTest : public ServerFixture {
protected:
    void TearDown() override {
        SetTimeSource({});
        g_pSrvEnv->m_szBuildModel[0] = '\0';
    }
};

TEST_F(StatisSendTest, PlayLogCarriesItsThirteenTexts) {
    tm local{};
    // tm counts years from 1900 and months from 0, so 11 is December. Building the moment from
    // local time gives the same date and time texts in every time zone.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 22;
    local.tm_hour = 9;
    local.tm_min = 30;
    local.tm_sec = 5;
    local.tm_isdst = -1;
    const auto fixed = std::chrono::system_clock::from_time_t(std::mktime(&local));
    SetTimeSource([fixed] { return fixed; });
    std::snprintf(g_pSrvEnv->m_szBuildModel, sizeof(g_pSrvEnv->m_szBuildModel), "SM-X");

    CStatisProcess statis;
    statis.m_strCommand = "8002";
    statis.m_PlayLog.m_strValue1 = "v1";
    statis.m_PlayLog.m_strValue3 = "v3";
    statis.AddChar("c");
    statis.AddItem(0, "A001");
    statis.AddItem(0, "A002");
    ASSERT_TRUE(statis.SendPlayLog()) << statis.m_strStatisError;
    // Three lists of five entries each: two are used, and 13 are filled up.
    const std::string strItems = "A001A002" + Repeat("0000", 13);
    EXPECT_EQ(Last().raw, "8002&0000&&v1&&v3&c&" + strItems + "&20261222&093005&&&SM-X&" +
                              std::string(g_pSrvEnv->m_szLanguage) + "&" +
                              g_pSrvEnv->m_szAppVersionName + "&");
    EXPECT_EQ(Last().reply, "0000&ok");
    EXPECT_EQ(statis.m_strStatisResult, "0000");
    EXPECT_EQ(statis.m_strStatisResultText, "ok");
    // The texts stay after sending until ClearPlayLog.
    EXPECT_EQ(statis.m_PlayLog.m_strChars, "c");
}

TEST_F(StatisSendTest, AnyReplyIsAcceptedAndAFailureKeepsTheError) {
    CStatisProcess statis;
    m_server.AddFault("8101", FaultPlan::Reply("1234&busy"));
    ASSERT_TRUE(statis.SendTransactionLog("a", "b"));
    EXPECT_EQ(statis.m_strStatisResult, "1234");
    EXPECT_EQ(statis.m_strStatisResultText, "busy");
    m_server.AddFault("8006", FaultPlan::CloseWithoutReply());
    EXPECT_FALSE(statis.SendMultiGameLog());
    EXPECT_EQ(statis.m_strStatisError, "NetWork Recv Error code(0)");
    // The failed call changes the error text but leaves the result of the earlier reply.
    EXPECT_EQ(statis.m_strStatisResult, "1234");
}

}  // namespace
