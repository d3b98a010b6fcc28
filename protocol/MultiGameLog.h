#pragma once
// The multi-game log's nine texts, in the order they are sent.
#include <string>

class CMultiGameLog {
public:
    void Clear() { *this = CMultiGameLog(); }

    std::string m_strStatisID;                                       // 0
    std::string m_strValue1, m_strValue2;                            // 1-2, the caller's
    std::string m_strItems;                                          // 3, AddItem texts joined
    std::string m_strValue4, m_strValue5, m_strValue6, m_strValue7;  // 4-7, the caller's
    std::string m_strFlag;                                           // 8, always "1" when sent
};
