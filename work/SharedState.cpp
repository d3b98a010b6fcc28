#include "work/SharedState.h"

std::mutex g_mutexApp;

engine::UiEngine* g_pUiEngine = nullptr;
engine::KeyValueStore* g_pUserKey = nullptr;
Tolvex* g_pTolvex = nullptr;
bool g_bTolvexActive = false;

Continuation g_pCallFunc;
Continuation g_pCallFuncTimerOnly;

int g_nResultType = 0;

std::string g_strUserID;
std::string g_strPopupPrefix;
std::string g_strPopupIndex;

std::string g_strNowStatus;
std::string g_strRemainPay;
std::string g_strTrasferNum;
std::string g_strReqConfCount;
std::string g_strRemainDBCount;
std::string g_strPromoteCount;

int g_nPassLimitTime = 0;
int g_nNotiLimitCount = 0;
int g_nThreadInterval = 0;

ReqConfMap g_mapReqConfNo;
ReqConfMap g_mapReqConfComplete;
std::vector<std::string> g_vtTransferNum;

std::atomic<bool> g_bGlobalThreadEnable{false};
// Captures the local time when the library is loaded.
CMyTime g_beforeTime;
bool g_bCalled = false;
