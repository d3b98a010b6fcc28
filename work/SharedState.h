#pragma once
// The process-wide application state shared by the UI thread, the request workers and the
// background watcher. Everything here except the engine handles and the watcher's enable flag
// is guarded by g_mutexApp, together with m_szLoginToken of the server environment. The lock
// is never held during a server exchange or a sleep, and no other lock is taken under it.
// The state that has a destructor is never destroyed (hence the references): a detached worker
// may still finish while the process runs its exit handlers.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "util/MyTime.h"

namespace engine {
class UiEngine;
class KeyValueStore;
}  // namespace engine
class Tolvex;

// A continuation that a worker hands to the UI thread; empty when nothing is stored.
using Continuation = std::function<void()>;

// One call request, copied from the reply record of the same request.
struct CALL_DATA {
    std::string m_strReqDate;  // eight digits: year, month, day
    std::string m_strReqTime;  // six digits: hours, minutes, seconds
    std::string m_strTelNum;
    std::string m_strPassMin;  // minutes passed, as the server sent it
};

// Ordered by key bytes (a prefix first); the map owns its records by value, so a repeated key
// replaces the earlier record and emptying the map releases every record.
using ReqConfMap = std::map<std::string, CALL_DATA>;

// The one application-wide lock.
extern std::mutex& g_mutexApp;

// Engine handles and the main screen: set once on the UI thread before any worker starts.
extern engine::UiEngine* g_pUiEngine;
extern engine::KeyValueStore* g_pUserKey;
extern Tolvex* g_pTolvex;
extern bool g_bTolvexActive;

// Continuation slots: the main screen's last action, and the refresh.
extern Continuation& g_pCallFunc;
extern Continuation& g_pCallFuncTimerOnly;

// Outcome of the last worker: 0 failure, 1 success, 2 full load refused with "0001",
// 10 user id not registered, 11 wrong password, and a request refused before it was sent:
// 12 when a field holds "&" or "^", 13 when its body is over 496 bytes.
extern int g_nResultType;
inline constexpr int kResultFieldRefused = 12;
inline constexpr int kResultLengthRefused = 13;

// Account data.
extern std::string& g_strUserID;
extern std::string& g_strPopupPrefix;
extern std::string& g_strPopupIndex;

// Service data, texts as the server sent them.
extern std::string& g_strNowStatus;
extern std::string& g_strRemainPay;
extern std::string& g_strTrasferNum;
extern std::string& g_strReqConfCount;
extern std::string& g_strRemainDBCount;
extern std::string& g_strPromoteCount;

// Limits of the background watcher, from the state reply.
extern int g_nPassLimitTime;   // minutes
extern int g_nNotiLimitCount;  // call requests
extern int g_nThreadInterval;  // seconds

// Lists.
extern ReqConfMap& g_mapReqConfNo;        // pending call requests
extern ReqConfMap& g_mapReqConfComplete;  // completed call requests
extern std::vector<std::string>& g_vtTransferNum;

// Background watcher and calls. g_bGlobalThreadEnable is written by the UI thread and read by
// the watcher without the lock.
extern std::atomic<bool> g_bGlobalThreadEnable;
extern CMyTime& g_beforeTime;
extern bool g_bCalled;
