// The workers of the operator's actions on the service screen: start or stop the service, the
// transfer-number list and change, marking a call request handled, the promotion count.
#include "protocol/AccountProcess.h"
#include "util/MyFormat.h"
#include "util/StringFormat.h"
#include "work/WorkerShape.h"
#include "work/Workers.h"

namespace {

// Passes 3 to RunAttempts where the other actions here pass 1. A failed exchange takes its result
// from FailedResult, an answer other than "0000" gives 0, and success gives 1 without a log text.
CWorkerOutcome ProgStateRun(CAccountProcess& account, const std::string& strProgState) {
    const bool bDone = RunAttempts(3, account.m_strErrorText, [&](const CWorkerCredentials& c) {
        return account.ChangeProgState(c.m_strUserID.c_str(), c.m_strLoginToken.c_str(),
                                       strProgState.c_str());
    });
    // A reference into account, read only after RunAttempts has returned, so it shows the code the
    // exchange left there.
    const std::string& strCode = account.m_strResultCode;
    if (!bDone)
        return {FailedResult(account.m_strErrorText),
                mFormat("SetChangeProgState ChangeProgState (%s)", strCode.c_str())};
    if (strCode == "0000") return {1};
    return {0, mFormat("SetChangeProgState insert fail (%s)", strCode.c_str())};
}

CWorkerOutcome TransferListRun(CAccountProcess& account) {
    const bool bDone = RunAttempts(1, account.m_strErrorText, [&](const CWorkerCredentials& c) {
        return account.QueryTransferNumList(c.m_strUserID.c_str(), c.m_strLoginToken.c_str());
    });
    const std::string& strCode = account.m_strResultCode;
    // The list is emptied on every path, a failed exchange included.
    if (bDone && (strCode == "0000" || strCode == "9907")) {
        // The run function itself does not touch the global list; it hands the change back as a
        // callable. That callable holds account by reference, so account must still exist when it
        // is called. Clearing first keeps numbers of an earlier answer from staying in front of
        // the new ones.
        return {1, std::nullopt, [&account] {
                    g_vtTransferNum.clear();
                    for (const CUserTransferNum& number : account.m_vtTransferNum)
                        g_vtTransferNum.push_back(number.m_strNumber);
                }};
    }
    // A completed exchange with another code gives 0, a failed one the value of FailedResult. The
    // callable captures nothing, as it only empties the list.
    return {bDone ? 0 : FailedResult(account.m_strErrorText),
            mFormat("GetTransferNumThread QueryTransferNumList (%s)", strCode.c_str()),
            [] { g_vtTransferNum.clear(); }};
}

CWorkerOutcome TransferChangeRun(CAccountProcess& account, const std::string& strShownNumber) {
    // The number goes to the server as its digits alone.
    const std::string strDigits = CMyFormat::AbstractDigit(strShownNumber);
    const bool bDone = RunAttempts(1, account.m_strErrorText, [&](const CWorkerCredentials& c) {
        // A shown "02-123-4567" is sent as "021234567".
        return account.ChangeTransferNum(c.m_strUserID.c_str(), c.m_strLoginToken.c_str(),
                                         strDigits.c_str());
    });
    const std::string& strCode = account.m_strResultCode;
    if (bDone && strCode == "0000") return {1};
    return {bDone ? 0 : FailedResult(account.m_strErrorText),
            mFormat("SetTransferNumThread ChangeTransferNum (%s)", strCode.c_str())};
}

// The key is sent exactly as given. Unlike the list and count actions, this one returns no
// callable, so no global changes on success.
CWorkerOutcome ReqConfRun(CAccountProcess& account, const std::string& strReqKey) {
    const bool bDone = RunAttempts(1, account.m_strErrorText, [&](const CWorkerCredentials& c) {
        return account.ChangeReqConf(c.m_strUserID.c_str(), c.m_strLoginToken.c_str(),
                                     strReqKey.c_str());
    });
    const std::string& strCode = account.m_strResultCode;
    if (bDone && strCode == "0000") return {1};
    return {bDone ? 0 : FailedResult(account.m_strErrorText),
            mFormat("SetChangeReqConf ChangeReqConf (%s)", strCode.c_str())};
}

CWorkerOutcome PromoteRun(CAccountProcess& account) {
    const bool bDone = RunAttempts(1, account.m_strErrorText, [&](const CWorkerCredentials& c) {
        return account.QueryStatisCount(c.m_strUserID.c_str(), c.m_strLoginToken.c_str());
    });
    const std::string& strCode = account.m_strResultCode;
    // Only "0000" replaces the shown count. Every other outcome leaves g_strPromoteCount at its
    // previous value, whereas the transfer list is emptied on failure.
    if (bDone && strCode == "0000")
        return {1, std::nullopt, [&account] { g_strPromoteCount = account.m_strStatisCount; }};
    // The line is the bare code, empty after a failed exchange.
    return {bDone ? 0 : FailedResult(account.m_strErrorText), strCode};
}

}  // namespace

// Taken by value, here and in the other workers with a text, so the worker reads its own copy
// whatever the caller does with the original string.
void ChangeProgStateWorker(std::string strProgState) {
    RunWorker<CAccountProcess>(g_pCallFunc, ProgStateRun, strProgState);
}

void TransferNumListWorker() {
    RunWorker<CAccountProcess>(g_pCallFunc, TransferListRun);
}

// Expects the number as shown on the screen; TransferChangeRun reduces it to digits, so callers
// need not strip separators.
void ChangeTransferNumWorker(std::string strShownNumber) {
    RunWorker<CAccountProcess>(g_pCallFunc, TransferChangeRun, strShownNumber);
}

void ChangeReqConfWorker(std::string strReqKey) {
    RunWorker<CAccountProcess>(g_pCallFunc, ReqConfRun, strReqKey);
}

// PromoteRun needs nothing beyond the account object that RunWorker gives it, so no further
// argument is passed.
void PromoteDataWorker() {
    RunWorker<CAccountProcess>(g_pCallFunc, PromoteRun);
}
