/*
 * Sends the version check and keeps the result code, result text and version flag of the reply.
 */
#include "protocol/VersionProcess.h"

#include "protocol/Exchange.h"

CVersionProcess::CVersionProcess() {
    m_strCode = "0001";
}

bool CVersionProcess::GetVersionInfo(const char* pszVersion) {
    m_strAppVersion = pszVersion;
    if (!FieldsAreClean({&m_strAppVersion})) {
        m_strErrorText = kFieldErrorText;
        return false;
    }
    if (!ExchangeRequest(SerializeResult(), *this, m_strErrorText)) return false;
    DoParse();
    return true;
}

const char* CVersionProcess::SerializeResult() {
    m_strRequest = m_strCode + "&0000&" + m_strAppVersion;
    return m_strRequest.c_str();
}

bool CVersionProcess::DoParse() {
    m_strResultCode = Field(0);
    m_strResultText = Field(1);
    // For another code the version flag keeps its former value, while GetVersionInfo still returns
    // true.
    if (m_strResultCode != "0000") return false;
    m_strVersionFlag = Field(2);
    return true;
}
