#pragma once
// One call request of the list replies "0205" and "0206": key, date "YYYYMMDD", time
// "HHMMSS", the requester's telephone number and the minutes passed since.
#include <string>

class CUserReqConf {
public:
    std::string m_strReqKey;
    std::string m_strReqDate;
    std::string m_strReqTime;
    std::string m_strTelNum;
    std::string m_strPassMin;
};
