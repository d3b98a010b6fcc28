#pragma once
// The play log's thirteen texts, in the order they are sent.
#include <string>

class CPlayLog {
public:
    void Clear() { *this = CPlayLog(); }

    std::string m_strStatisID;                          // 0
    std::string m_strValue1, m_strValue2, m_strValue3;  // 1-3, the caller's
    std::string m_strChars;                             // 4, AddChar texts joined
    std::string m_strItems;                             // 5, the three item lists
    std::string m_strDate;                              // 6, "YYYYMMDD"
    std::string m_strTime;                              // 7, "HHMMSS"
    std::string m_strDeviceInfo;                        // 8
    std::string m_strBuildVersion;                      // 9
    std::string m_strBuildModel;                        // 10
    std::string m_strLanguage;                          // 11
    std::string m_strAppVersionName;                    // 12
};
