// Reply parsing without any I/O: the header split, then each operation's fields.
#include <gtest/gtest.h>

#include "protocol/AccountProcess.h"
#include "protocol/VersionProcess.h"

namespace {

// Takes a reply through both stages: the base's DoParse splits the text into m_vtField and
// m_strCode, then the account's own DoParse reads the fields. The second stage picks its target
// members by m_strCommand, so that must be set first.
bool Parse(CAccountProcess& account, const char* pszCode, const std::string& strReply) {
    account.m_strCommand = pszCode;
    account.CBasicInfo::DoParse(strReply.c_str());
    return account.DoParse();
}

TEST(ReplyHeader, SplitsAtEveryAmpersandAndTrims) {
    const struct {
        const char* pszReply;
        // A closing & adds one more, empty field, and a text without any & is a single field. Even
        // an empty reply thus has a field 0, which the m_strCode check below relies on.
        std::vector<std::string> vtFields;
    } cases[] = {
        {"0000&ok&A&", {"0000", "ok", "A", ""}},
        {" 0000 & ok", {"0000", "ok"}},
        {"0000&", {"0000", ""}},
        {"0000", {"0000"}},
        {"", {""}},
        {"9907&   &x", {"9907", "   ", "x"}},  // a field of spaces only stays
    };
    for (const auto& c : cases) {
        CBasicInfo info;
        // A leftover from an earlier reply must disappear: the split replaces the list instead of
        // adding to it.
        info.m_vtField = {"stale"};
        EXPECT_TRUE(info.DoParse(c.pszReply));
        EXPECT_EQ(info.m_vtField, c.vtFields) << c.pszReply;
        EXPECT_EQ(info.m_strCode, c.vtFields[0]);
        EXPECT_EQ(info.Field(c.vtFields.size()), "");  // past the end reads as empty
    }
}

TEST(AccountReply, OnlyExactly0000IsASuccess) {
    // 00000 and 0000x rule out a comparison by prefix, and 000 one by numeric value.
    for (const char* pszCode : {"00000", "000", "0001", "9907", " 0001", "", "0000x"}) {
        CAccountProcess account;
        account.m_strNowStatus = "before";
        EXPECT_FALSE(Parse(account, "0202", std::string(pszCode) + "&t&S&P&T&5&3&10&30&60"))
            << pszCode;
        // A refused reply leaves the state texts as they were, yet its message is still stored, so
        // a caller can show why it failed.
        EXPECT_EQ(account.m_strNowStatus, "before");
        EXPECT_EQ(account.m_strResultText, "t");
    }
    CAccountProcess account;
    // The code is trimmed before it is compared, so surrounding spaces don't turn a success into a
    // failure.
    EXPECT_TRUE(Parse(account, "0202", " 0000 &t&S"));
    EXPECT_EQ(account.m_strResultCode, "0000");
}

TEST(AccountReply, StateFillsItsEightTextsAndAbsentFieldsAreEmpty) {
    CAccountProcess account;
    // Field 0 is the code and field 1 the message; the state starts at field 2 with S and ends at
    // field 9 with 60.
    ASSERT_TRUE(Parse(account, "0202", "0000&ok&S&P&T&5&3&10&30&60"));
    EXPECT_EQ(account.m_strResultText, "ok");
    const std::vector<std::string> vtState = {
        account.m_strNowStatus,     account.m_strRemainPay,     account.m_strCurTransferNum,
        account.m_strReqConfCount,  account.m_strRemainDBCount, account.m_strNotiLimitCount,
        account.m_strPassLimitTime, account.m_strThreadInterval};
    EXPECT_EQ(vtState, (std::vector<std::string>{"S", "P", "T", "5", "3", "10", "30", "60"}));
    // Reuses the object on purpose: T and 60 from the previous reply must give way to empty texts,
    // not survive because their fields are absent.
    ASSERT_TRUE(Parse(account, "0202", "0000&ok&1&2"));
    EXPECT_EQ(account.m_strRemainPay, "2");
    EXPECT_EQ(account.m_strCurTransferNum, "");
    EXPECT_EQ(account.m_strThreadInterval, "");
}

TEST(AccountReply, LoginTimeAndCountFillTheirTexts) {
    CAccountProcess account;
    ASSERT_TRUE(Parse(account, "0201", "0000&ok&20261222093000&TOKEN1&ad_in&99"));
    EXPECT_EQ(account.m_strServerTime, "20261222093000");
    EXPECT_EQ(account.m_strLoginToken, "TOKEN1");
    EXPECT_EQ(account.m_strPopupPrefix, "ad_in");
    EXPECT_EQ(account.m_strPopupIndex, "99");
    // Clear empties the two popup texts but keeps the login token, which has to outlast it.
    account.Clear();
    EXPECT_EQ(account.m_strPopupPrefix, "");
    EXPECT_EQ(account.m_strPopupIndex, "");
    EXPECT_EQ(account.m_strLoginToken, "TOKEN1");

    ASSERT_TRUE(Parse(account, "0201", "0000&ok&T2"));  // short: the rest reads as empty
    EXPECT_EQ(account.m_strServerTime, "T2");
    EXPECT_EQ(account.m_strLoginToken, "");
    EXPECT_FALSE(Parse(account, "0201", "0002&wrong"));
    // The failed login before this must not touch the time taken from the last successful one.
    EXPECT_EQ(account.m_strServerTime, "T2");

    ASSERT_TRUE(Parse(account, "0210", "0000&ok&31204"));
    EXPECT_EQ(account.m_strStatisCount, "31204");
    ASSERT_TRUE(Parse(account, "0299", "0000&ok&20261222101010"));
    EXPECT_EQ(account.m_strServerTime, "20261222101010");
    // The changes and codes of no operation read nothing beyond the header.
    for (const char* pszCode : {"0207", "0208", "0209", "02", "9999"}) {
        EXPECT_TRUE(Parse(account, pszCode, "0000&ok&X&Y&Z&W")) << pszCode;
        EXPECT_EQ(account.m_strServerTime, "20261222101010");
    }
}

TEST(AccountReply, TransferNumbersSkipEmptyFieldsAndIgnoreExtraParts) {
    CAccountProcess account;
    // Numbers start at field 2. The empty field 1 is the message, while the empty field between
    // the numbers and the one after the last & are skipped, which leaves two entries.
    ASSERT_TRUE(Parse(account, "0204", "0000&&0212345678&&0311112222&"));
    ASSERT_EQ(account.m_vtTransferNum.size(), 2u);
    EXPECT_EQ(account.m_vtTransferNum[0].m_strNumber, "0212345678");
    EXPECT_EQ(account.m_vtTransferNum[1].m_strNumber, "0311112222");
    // A field is split again at ^, and only its first part, trimmed, becomes the number; A and B
    // are dropped.
    ASSERT_TRUE(Parse(account, "0204", "0000&x& 0212345678^A ^B"));
    ASSERT_EQ(account.m_vtTransferNum.size(), 1u);
    EXPECT_EQ(account.m_vtTransferNum[0].m_strNumber, "0212345678");
    // A success without numbers empties the list, so the entry of the previous reply doesn't
    // linger.
    ASSERT_TRUE(Parse(account, "0204", "0000"));
    EXPECT_TRUE(account.m_vtTransferNum.empty());
}

TEST(AccountReply, CallRequestListsAreTrimmedAndShortRecordsReadEmpty) {
    CAccountProcess account;
    // The closing & produces an empty field, which must not become a record of its own.
    ASSERT_TRUE(Parse(account, "0205", "0000&&K1^20240105^093000^01012345678^15&"));
    ASSERT_EQ(account.m_vtReqConfNoProcess.size(), 1u);
    const CUserReqConf& first = account.m_vtReqConfNoProcess[0];
    EXPECT_EQ(first.m_strReqKey, "K1");
    EXPECT_EQ(first.m_strReqDate, "20240105");
    EXPECT_EQ(first.m_strReqTime, "093000");
    EXPECT_EQ(first.m_strTelNum, "01012345678");
    EXPECT_EQ(first.m_strPassMin, "15");

    // Each part between the ^ signs is trimmed separately. K2 has only two parts, so its time,
    // telephone number and minutes read as empty instead of failing the reply.
    ASSERT_TRUE(Parse(account, "0205", "0000&& K1 ^ 20240105 ^093000^ 010 ^7 &K2^20240106"));
    ASSERT_EQ(account.m_vtReqConfNoProcess.size(), 2u);
    const CUserReqConf& trimmed = account.m_vtReqConfNoProcess[0];
    EXPECT_EQ(trimmed.m_strReqKey + "|" + trimmed.m_strReqDate + "|" + trimmed.m_strReqTime + "|" +
                  trimmed.m_strTelNum + "|" + trimmed.m_strPassMin,
              "K1|20240105|093000|010|7");
    const CUserReqConf& shortRecord = account.m_vtReqConfNoProcess[1];
    EXPECT_EQ(shortRecord.m_strReqDate, "20240106");
    EXPECT_EQ(shortRecord.m_strReqTime, "");
    EXPECT_EQ(shortRecord.m_strPassMin, "");

    ASSERT_TRUE(Parse(account, "0205", "0000&"));
    EXPECT_TRUE(account.m_vtReqConfNoProcess.empty());
}

TEST(AccountReply, EachListBelongsToItsOwnOperationAnd9907KeepsIt) {
    CAccountProcess account;
    // 0206 fills m_vtReqConfComplete and 0205 m_vtReqConfNoProcess. The two differ in size, 2 and
    // 1, so a mix-up or a list cleared by the other operation shows.
    ASSERT_TRUE(Parse(account, "0206", "0000&&C1^20240101^000000^011^1&C2^20240101^000000^012^2"));
    ASSERT_TRUE(Parse(account, "0205", "0000&&P1^20240101^000000^013^3"));
    EXPECT_EQ(account.m_vtReqConfComplete.size(), 2u);
    EXPECT_EQ(account.m_vtReqConfNoProcess.size(), 1u);
    // A success without records would empty the list, but 9907 is not a success and leaves both
    // earlier entries in place.
    EXPECT_FALSE(Parse(account, "0206", "9907&x"));
    EXPECT_EQ(account.m_strResultCode, "9907");
    EXPECT_EQ(account.m_vtReqConfComplete.size(), 2u);
    EXPECT_FALSE(Parse(account, "0204", "9907"));
    EXPECT_EQ(account.m_strResultText, "");
}

TEST(VersionReply, ReadsTheFlagOnlyAfter0000) {
    // The result depends on the code alone: a bare 0000 parses with an empty flag, while 9999 and
    // 00000 fail and leave the flag unread although a 1 is there.
    const struct {
        const char* pszReply;
        const char* pszCode;
        const char* pszFlag;
        bool bParsed;
    } cases[] = {
        {"0000&&1", "0000", "1", true},   {"0000&&0", "0000", "0", true},
        {"9999&x&1", "9999", "", false},  {" 0000 & msg & 1 ", "0000", "1", true},
        {"0000", "0000", "", true},       {"0000&&2&extra", "0000", "2", true},
        {"00000&&1", "00000", "", false},
    };
    for (const auto& c : cases) {
        CVersionProcess version;
        // m_strCode starts with the request's code and is overwritten by the reply's, as the check
        // after parsing shows.
        EXPECT_EQ(version.m_strCode, "0001");
        version.CBasicInfo::DoParse(c.pszReply);
        EXPECT_EQ(version.DoParse(), c.bParsed) << c.pszReply;
        EXPECT_EQ(version.m_strCode, c.pszCode);
        EXPECT_EQ(version.m_strResultCode, c.pszCode);
        EXPECT_EQ(version.m_strVersionFlag, c.pszFlag) << c.pszReply;
        EXPECT_EQ(version.m_strCommand, "");
    }
    // A new object still carries 0001, the code the expected request begins with; m_strAppVersion
    // supplies its last field.
    CVersionProcess version;
    version.m_strAppVersion = "1.0.0.1";
    EXPECT_STREQ(version.SerializeResult(), "0001&0000&1.0.0.1");
}

}  // namespace
