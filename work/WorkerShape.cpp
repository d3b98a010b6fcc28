/*
 * Carries a request worker from its first attempt to its posted continuation. RunAttempts repeats
 * the exchange, FailedResult turns the error text into a result code, and FinishWorker publishes
 * the outcome and posts. The application lock is held only for copies and writes, never across an
 * attempt or a sleep.
 */
#include "work/WorkerShape.h"

#include "platform/engine/loop/UiEngine.h"
#include "platform/log/PlatformLog.h"
#include "protocol/Exchange.h"
#include "protocol/ServerEnv.h"
#include "work/WorkSleep.h"

CWorkerCredentials TakeCredentials() {
    std::lock_guard lock(g_mutexApp);
    return {g_strUserID, g_pSrvEnv->m_szLoginToken};
}

int FailedResult(const std::string& strErrorText) {
    if (strErrorText == kFieldErrorText) return kResultFieldRefused;
    if (strErrorText == kLengthErrorText) return kResultLengthRefused;
    return 0;
}

bool RunAttempts(int nAttempts, const std::string& strErrorText,
                 const std::function<bool(const CWorkerCredentials&)>& fnAttempt) {
    for (int nAttempt = 1;; ++nAttempt) {
        if (fnAttempt(TakeCredentials())) return true;
        // strErrorText is a reference to the operation's own text, so this reads what the latest
        // attempt left there.
        if (FailedResult(strErrorText) != 0) return false;
        if (nAttempt < nAttempts) {
            // With nAttempts 3, three failures sleep twice, after the first and the second.
            WorkSleep(kAttemptGap);
            continue;
        }
        if (nAttempts == 1) WorkSleep(kAttemptGap);
        return false;
    }
}

void WriteShared(const std::function<void()>& fnWrite) {
    std::lock_guard lock(g_mutexApp);
    // The mutex is not recursive, so fnWrite must not call TakeCredentials or WriteShared.
    fnWrite();
}

void FinishWorker(Continuation& slot, CWorkerOutcome outcome) {
    Continuation fnContinuation;
    {
        std::lock_guard lock(g_mutexApp);
        if (outcome.m_fnWrite) outcome.m_fnWrite();
        g_nResultType = outcome.m_nResultType;
        // Copied, not moved: the slot keeps its continuation until the UI thread stores another.
        fnContinuation = slot;
    }
    // The log has a lock of its own, so the line is written once the application lock is
    // released; it still precedes the post.
    if (outcome.m_strLog) PlatformLog("%s", outcome.m_strLog->c_str());
    if (fnContinuation) PostToUiThread(std::move(fnContinuation));
}

void PostToUiThread(Continuation fnCall) {
    if (g_pUiEngine) g_pUiEngine->Post(std::move(fnCall));
}
