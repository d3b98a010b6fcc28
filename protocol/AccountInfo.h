#pragma once
// The account record: the request fields of the account operations and what the login
// and time replies return.
#include <string>

class CAccountInfo {
public:
    std::string m_strUserID;
    std::string m_strUserPass;
    std::string m_strLoginToken;   // login reply field 3
    std::string m_strPopupPrefix;  // login reply field 4
    std::string m_strPopupIndex;   // login reply field 5
    std::string m_strServerTime;   // field 2 of the login and time replies
};
