#pragma once
// The version check "0001": sends the application's version name and brings back whether
// that version is current. The header record holds the operation code until a reply is
// parsed, so an object serves one successful exchange.
#include <string>

#include "protocol/BaseProcess.h"
#include "protocol/BasicInfo.h"

class CVersionProcess : public CBaseProcess, public CBasicInfo {
public:
    CVersionProcess();

    // True when a reply arrived; the outcome is in m_strCode and m_strVersionFlag.
    bool GetVersionInfo(const char* pszVersion);
    const char* SerializeResult();
    bool DoParse();

    std::string m_strAppVersion;
    std::string m_strVersionFlag;
};
