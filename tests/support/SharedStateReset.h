#pragma once
// Puts every global of the shared application state, and the server environment's login
// token, back to its initial value: each test starts from a freshly loaded library.
#include <string>

#include "protocol/ServerEnv.h"
#include "work/SharedState.h"

inline void ResetSharedState() {
    std::lock_guard lock(g_mutexApp);
    g_pCallFunc = nullptr;
    g_pCallFuncTimerOnly = nullptr;
    g_nResultType = 0;
    g_pSrvEnv->m_szLoginToken[0] = '\0';
    for (std::string* text :
         {&g_strUserID, &g_strPopupPrefix, &g_strPopupIndex, &g_strNowStatus, &g_strRemainPay,
          &g_strTrasferNum, &g_strReqConfCount, &g_strRemainDBCount, &g_strPromoteCount})
        text->clear();
    g_nPassLimitTime = g_nNotiLimitCount = g_nThreadInterval = 0;
    g_mapReqConfNo.clear();
    g_mapReqConfComplete.clear();
    g_vtTransferNum.clear();
    g_bTolvexActive = false;
    g_bGlobalThreadEnable = false;
    g_beforeTime = CMyTime::GetCurrentTimeEx();
    g_bCalled = false;
}
