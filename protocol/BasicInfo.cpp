/*
 * Splits a server reply at "&" into fields and hands them out by position, whatever their number.
 */
#include "protocol/BasicInfo.h"

#include "util/MyFormat.h"

bool CBasicInfo::DoParse(const char* pszText) {
    const std::string strCopy = pszText;
    m_vtField.clear();
    if (!CMyFormat::Explode(m_vtField, "&", strCopy, true)) return false;
    m_strCode = Field(0);
    return true;
}

const std::string& CBasicInfo::Field(size_t n) const {
    // Static, so the reference returned for an absent field stays valid after the call.
    static const std::string sm_strEmpty;
    return n < m_vtField.size() ? m_vtField[n] : sm_strEmpty;
}
