#pragma once
// The service state of the state reply "0202", fields 2 to 9 in order.
#include <string>

class CUserState {
public:
    std::string m_strNowStatus;
    std::string m_strRemainPay;
    std::string m_strCurTransferNum;
    std::string m_strReqConfCount;
    std::string m_strRemainDBCount;
    std::string m_strNotiLimitCount;
    std::string m_strPassLimitTime;
    std::string m_strThreadInterval;
};
