/*
 * Gives the shared state its values from before the first server reply: empty texts and lists,
 * null handles, zero limits. Objects with destructors are heap allocated and bound to references,
 * so exit has nothing to destroy; the plain values are ordinary globals.
 */
#include "work/SharedState.h"

std::mutex& g_mutexApp = *new std::mutex();

engine::UiEngine* g_pUiEngine = nullptr;
engine::KeyValueStore* g_pUserKey = nullptr;
Tolvex* g_pTolvex = nullptr;
bool g_bTolvexActive = false;

Continuation& g_pCallFunc = *new Continuation();
Continuation& g_pCallFuncTimerOnly = *new Continuation();

int g_nResultType = 0;

std::string& g_strUserID = *new std::string();
std::string& g_strPopupPrefix = *new std::string();
std::string& g_strPopupIndex = *new std::string();

std::string& g_strNowStatus = *new std::string();
std::string& g_strRemainPay = *new std::string();
std::string& g_strTrasferNum = *new std::string();
std::string& g_strReqConfCount = *new std::string();
std::string& g_strRemainDBCount = *new std::string();
std::string& g_strPromoteCount = *new std::string();

int g_nPassLimitTime = 0;
int g_nNotiLimitCount = 0;
// While this is 0, CheckInterval never answers Wait, because the elapsed seconds are never below
// it.
int g_nThreadInterval = 0;

ReqConfMap& g_mapReqConfNo = *new ReqConfMap();
ReqConfMap& g_mapReqConfComplete = *new ReqConfMap();
std::vector<std::string>& g_vtTransferNum = *new std::vector<std::string>();

std::atomic<bool> g_bGlobalThreadEnable{false};
// Captures the local time when the library is loaded.
CMyTime& g_beforeTime = *new CMyTime();
bool g_bCalled = false;
