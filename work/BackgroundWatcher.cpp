// The background call-request watcher: one thread for the whole process. While the flag is
// set it polls the service state every g_nThreadInterval seconds and raises a notification when
// call requests pile up or the first one has waited too long; it ends the application after
// two hours without a poll.
#include <cstdlib>
#include <string>

#include "platform/engine/loop/UiEngine.h"
#include "platform/log/PlatformLog.h"
#include "protocol/AccountProcess.h"
#include "protocol/ServerEnv.h"
#include "util/MyTime.h"
#include "util/SaturatedInt.h"
#include "util/StringFormat.h"
#include "work/NotiSink.h"
#include "work/SharedState.h"
#include "work/WorkSleep.h"
#include "work/Workers.h"

namespace {

// What one poll reads from the shared state, copied under the lock.
struct CPollInputs {
    std::string m_strUserID;
    std::string m_strLoginToken;
    int m_nNotiLimitCount = 0;
    int m_nPassLimitTime = 0;
};

enum class EWatchStep { Wait, Poll, End };

// Decides this second's step against g_beforeTime and advances it when a poll is due.
EWatchStep CheckInterval(CMyTime& now, CPollInputs& inputs) {
    std::lock_guard lock(g_mutexApp);
    const int nSeconds = std::abs(g_beforeTime.GetIntervalSecond(now));
    const int nHours = std::abs(g_beforeTime.GetIntervalHour(now));
    if (nHours >= 2) return EWatchStep::End;
    if (nSeconds < g_nThreadInterval) return EWatchStep::Wait;
    // Advanced before the poll, so a failed poll is not repeated before the next interval.
    g_beforeTime.AddSecond(nSeconds);
    inputs = {g_strUserID, g_pSrvEnv->m_szLoginToken, g_nNotiLimitCount, g_nPassLimitTime};
    return EWatchStep::Poll;
}

// Minutes the first pending request has waited at the reply time, 0 below the pass limit.
int PassMinutes(const std::vector<CUserReqConf>& vtPending, CMyTime& replyTime,
                int nPassLimitTime) {
    if (vtPending.empty()) return 0;
    // Starts from today: a date that is not eight digits leaves today's date in place.
    CMyTime reqTime;
    reqTime.SetDateSeqYMD(vtPending.front().m_strReqDate.c_str());
    reqTime.SetTimeSeqHMS(vtPending.front().m_strReqTime.c_str());
    const int nMinutes = std::abs(replyTime.GetIntervalMinute(reqTime));
    return nMinutes < nPassLimitTime ? 0 : nMinutes;
}

// A refused poll is otherwise silent: a token that stopped working (another login elsewhere)
// would end the notifications without a trace. So the first refused poll, and every change of
// the result code after it, is logged; the same code again is not. The code is the server's
// text, so its length in the line is bounded.
class CResultCodeLog {
public:
    void Note(const std::string& strCode) {
        const bool bChanged = m_bAnswered ? strCode != m_strLastCode : strCode != "0000";
        m_bAnswered = true;
        m_strLastCode = strCode;
        if (bChanged) PlatformLog("CheckBackgroundDBData QueryState (%.16s)", strCode.c_str());
    }

private:
    bool m_bAnswered = false;  // a poll has had a reply
    std::string m_strLastCode;
};

void Poll(const CPollInputs& inputs, CResultCodeLog& codeLog) {
    CAccountProcess account;
    account.Clear();
    const char* szUserID = inputs.m_strUserID.c_str();
    const char* szToken = inputs.m_strLoginToken.c_str();
    if (!account.QueryState(szUserID, szToken)) return;
    CMyTime replyTime = CMyTime::GetCurrentTimeEx();
    codeLog.Note(account.m_strResultCode);
    if (account.m_strResultCode != "0000") return;
    // The server's count, not the length of the list.
    const int nCount = SaturatedAtoi(account.m_strReqConfCount.c_str());
    if (nCount == 0) return;
    // A refused list reply leaves the list empty, so its code is not tested.
    if (!account.QueryReqConfNoProcess(szUserID, szToken)) return;
    const int nPassMin =
        PassMinutes(account.m_vtReqConfNoProcess, replyTime, inputs.m_nPassLimitTime);
    if (nCount >= inputs.m_nNotiLimitCount || nPassMin >= inputs.m_nPassLimitTime) {
        const std::string strHeadline = mFormat("음성홍보 통화요청 %d건", nCount);
        const std::string strDetail =
            mFormat("음성홍보 통화요청(%d)건, 경과시간(%d)분", nCount, nPassMin);
        SendWatcherNoti(strHeadline.c_str(), strHeadline.c_str(), strDetail.c_str());
    }
}

}  // namespace

void BackgroundWatcher() {
    CResultCodeLog codeLog;
    for (;;) {
        WorkSleep(std::chrono::seconds(1));
        if (!g_bGlobalThreadEnable.load()) continue;
        CMyTime now = CMyTime::GetCurrentTimeEx();
        CPollInputs inputs;
        switch (CheckInterval(now, inputs)) {
            case EWatchStep::Wait:
                break;
            case EWatchStep::Poll:
                Poll(inputs, codeLog);
                break;
            case EWatchStep::End:
                PlatformLog("close app");
                if (g_pUiEngine) g_pUiEngine->RequestEnd();
                return;
        }
    }
}
