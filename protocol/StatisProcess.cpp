/*
 * Fills the texts of a log, refuses them if one holds a separator, joins them into a request and
 * keeps the first two reply fields. m_strCommand decides which record is sent: Fields turns it
 * into an ordered list of texts, and both the check in Send and the joining in SerializeResult
 * walk that list. Added texts gather in the object between sends until ClearPlayLog.
 */
#include "protocol/StatisProcess.h"

#include "protocol/Exchange.h"
#include "protocol/ServerEnv.h"
#include "util/MyTime.h"

bool CStatisProcess::SendPlayLog() {
    // One clock reading serves both date and time, so a send around midnight cannot pair the old
    // date with the new time.
    CMyTime now = CMyTime::GetCurrentTimeEx();
    m_PlayLog.m_strStatisID = g_pSrvEnv->m_szStatisID;
    m_PlayLog.m_strDate = now.GetDateSeqYMD();
    m_PlayLog.m_strTime = now.GetTimeSeqHMS();
    m_PlayLog.m_strDeviceInfo = g_pSrvEnv->m_szDeviceInfo;
    m_PlayLog.m_strBuildVersion = g_pSrvEnv->m_szBuildVersion;
    m_PlayLog.m_strBuildModel = g_pSrvEnv->m_szBuildModel;
    m_PlayLog.m_strLanguage = g_pSrvEnv->m_szLanguage;
    m_PlayLog.m_strAppVersionName = g_pSrvEnv->m_szAppVersionName;
    // Rebuilt from the lists on each send, so sending twice does not double the items.
    m_PlayLog.m_strItems =
        fillItems(m_vtItemFirst) + fillItems(m_vtItemSecond) + fillItems(m_vtItemThird);
    return Send();
}

bool CStatisProcess::SendMultiGameLog() {
    // The code stays set after the call, so m_strCommand must be set again before a play log is
    // sent from the same object; otherwise Fields would pick this record again.
    m_strCommand = "8006";
    m_MultiGameLog.m_strStatisID = g_pSrvEnv->m_szStatisID;
    return Send();
}

bool CStatisProcess::SendTransactionLog(const char* pszValue1, const char* pszValue2) {
    m_strCommand = "8101";
    m_strTransStatisID = g_pSrvEnv->m_szStatisID;
    m_strTransValue1 = pszValue1;
    m_strTransValue2 = pszValue2;
    return Send();
}

bool CStatisProcess::Send() {
    for (const std::string* pField : Fields()) {
        if (!FieldsAreClean({pField})) {
            m_strStatisError = kFieldErrorText;
            return false;
        }
    }
    // On failure the result texts still hold the previous reply, and on success an older error
    // text stays, so the return value decides which of them counts.
    if (!ExchangeRequest(SerializeResult(), *this, m_strStatisError)) return false;
    DoParse();
    return true;
}

// Leaves the operation code, the transaction texts and the last results as they are.
void CStatisProcess::ClearPlayLog() {
    m_PlayLog.Clear();
    m_MultiGameLog.Clear();
    m_vtItemFirst.clear();
    m_vtItemSecond.clear();
    m_vtItemThird.clear();
}

void CStatisProcess::AddChar(const char* pszText) {
    m_PlayLog.m_strChars += pszText;
}

// Zero selects the first list, any other value the third.
void CStatisProcess::AddItem(int32_t nFlag, const char* pszText) {
    (nFlag != 0 ? m_vtItemThird : m_vtItemFirst).push_back(pszText);
}

void CStatisProcess::AddItem(const char* pszText) {
    m_MultiGameLog.m_strItems += pszText;
}

// Pads a list to five entries: "0012" and "0034" give "00120034000000000000", and an empty list
// gives twenty zeros. Entries past the fifth are kept, not cut.
std::string CStatisProcess::fillItems(std::vector<std::string> vtItems) {
    std::string strItems;
    for (const std::string& strItem : vtItems) strItems += strItem;
    for (size_t n = vtItems.size(); n < 5; ++n) strItems += "0000";
    return strItems;
}

std::vector<const std::string*> CStatisProcess::Fields() {
    // The comparisons below go character by character, so without the length test "80015" would
    // count as lying between "8001" and "8005".
    if (m_strCommand.size() != 4) return {};
    if (m_strCommand >= "8001" && m_strCommand <= "8005") {
        const CPlayLog& log = m_PlayLog;
        return {&log.m_strStatisID,      &log.m_strValue1,     &log.m_strValue2,
                &log.m_strValue3,        &log.m_strChars,      &log.m_strItems,
                &log.m_strDate,          &log.m_strTime,       &log.m_strDeviceInfo,
                &log.m_strBuildVersion,  &log.m_strBuildModel, &log.m_strLanguage,
                &log.m_strAppVersionName};
    }
    if (m_strCommand == "8006") {
        const CMultiGameLog& log = m_MultiGameLog;
        return {&log.m_strStatisID, &log.m_strValue1, &log.m_strValue2,
                &log.m_strItems,    &log.m_strValue4, &log.m_strValue5,
                &log.m_strValue6,   &log.m_strValue7, &log.m_strFlag};
    }
    if (m_strCommand == "8101") return {&m_strTransStatisID, &m_strTransValue1, &m_strTransValue2};
    return {};
}

const char* CStatisProcess::SerializeResult() {
    if (m_strCommand == "8006") m_MultiGameLog.m_strFlag = "1";
    m_strStatisRequest = m_strCommand + "&0000&";
    // Each text gets a trailing "&", the last included: "8101" with the texts "S1", "a" and "b"
    // becomes "8101&0000&S1&a&b&".
    for (const std::string* pField : Fields()) m_strStatisRequest += *pField + "&";
    return m_strStatisRequest.c_str();
}

// Returns true whatever the result code; the caller judges m_strStatisResult.
bool CStatisProcess::DoParse() {
    m_strStatisResult = Field(0);
    m_strStatisResultText = Field(1);
    return true;
}
