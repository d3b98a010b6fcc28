#pragma once
// The shape every request worker follows: a fresh protocol object for the run, attempts one
// second apart with fresh copies of the credentials, then one evaluation that writes the shared
// state and g_nResultType under g_mutexApp together with the copy of the worker's slot, and
// one post of that copy outside the lock.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "work/SharedState.h"

// The user id and login token an attempt sends, copied under the lock.
struct CWorkerCredentials {
    std::string m_strUserID;
    std::string m_strLoginToken;
};

// How a run ends: the result, its one log line if it has one, and the writes to the shared
// state, which run under the lock.
struct CWorkerOutcome {
    CWorkerOutcome(int nResultType, std::optional<std::string> strLog = std::nullopt,
                   std::function<void()> fnWrite = {})
        : m_nResultType(nResultType), m_strLog(std::move(strLog)), m_fnWrite(std::move(fnWrite)) {}

    int m_nResultType;
    std::optional<std::string> m_strLog;
    std::function<void()> m_fnWrite;
};

inline constexpr std::chrono::nanoseconds kAttemptGap{1'000'000'000};

// Takes the credentials under the lock.
CWorkerCredentials TakeCredentials();

// Runs fnAttempt up to nAttempts times while the exchange fails (returns false), one second
// apart and without a sleep after the last; a single attempt that fails is followed by one
// sleep. Takes fresh credentials before each attempt. True when an exchange completed.
// strErrorText is the operation's error text: an attempt refused before sending ends the
// attempts at once, without a sleep, since nothing went out and the same fields would be
// refused again.
bool RunAttempts(int nAttempts, const std::string& strErrorText,
                 const std::function<bool(const CWorkerCredentials&)>& fnAttempt);

// The result of a run whose exchange did not complete: kResultFieldRefused or
// kResultLengthRefused for a request refused before sending, otherwise 0.
int FailedResult(const std::string& strErrorText);

// Writes shared state under the lock in the middle of a run (the state workers' first steps).
void WriteShared(const std::function<void()>& fnWrite);

// Ends a run: the outcome's writes, g_nResultType and the copy of slot under one lock; then the
// log line; then the copy posted to the UI thread (nothing posted when the slot is empty).
void FinishWorker(Continuation& slot, CWorkerOutcome outcome);

// Posts a callable to the UI thread through the engine.
void PostToUiThread(Continuation fnCall);

// One run of a worker: the protocol object lives on the worker's stack for this run only, and
// exactly one outcome, hence one post, comes out of it on every path.
template <class TProcess, class TRun, class... TArgs>
void RunWorker(Continuation& slot, TRun fnRun, TArgs&&... args) {
    TProcess process;
    FinishWorker(slot, fnRun(process, std::forward<TArgs>(args)...));
}
