#pragma once
// The reply header record: the reply split at "&" with trimming, and its field 0.
#include <cstddef>
#include <string>
#include <vector>

class CBasicInfo {
public:
    // Splits the zero-terminated reply into m_vtField and sets m_strCode to field 0.
    bool DoParse(const char* pszText);
    // Field n of the last parsed reply; an absent field reads as empty.
    const std::string& Field(size_t n) const;

    std::string m_strCode;
    std::vector<std::string> m_vtField;
};
