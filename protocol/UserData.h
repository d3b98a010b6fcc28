#pragma once
// The reply data of an account operation: the header record, the account and state
// records, the promote count and the three lists.
#include <string>
#include <vector>

#include "protocol/AccountInfo.h"
#include "protocol/BasicInfo.h"
#include "protocol/UserReqConf.h"
#include "protocol/UserState.h"
#include "protocol/UserTransferNum.h"

class CUserData : public CBasicInfo, public CAccountInfo, public CUserState {
public:
    std::string m_strStatisCount;  // reply "0210"
    std::vector<CUserTransferNum> m_vtTransferNum;
    std::vector<CUserReqConf> m_vtReqConfNoProcess;  // pending
    std::vector<CUserReqConf> m_vtReqConfComplete;   // completed
};
