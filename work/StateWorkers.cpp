// The two state workers: the periodic refresh and the full load of the service screen.
#include "protocol/AccountProcess.h"
#include "util/SaturatedInt.h"
#include "util/StringFormat.h"
#include "work/WorkerShape.h"
#include "work/Workers.h"

namespace {

bool IsCode(const std::string& strCode, const char* szExpected) {
    return strCode == szExpected;
}

// "9907" is success without data: the fresh object's records stay empty.
bool IsAccepted(const std::string& strCode) {
    return IsCode(strCode, "0000") || IsCode(strCode, "9907");
}

// Caller holds g_mutexApp.
void CopyState(const CUserState& state) {
    g_strNowStatus = state.m_strNowStatus;
    g_strRemainPay = state.m_strRemainPay;
    g_strTrasferNum = state.m_strCurTransferNum;
    g_strReqConfCount = state.m_strReqConfCount;
    g_strRemainDBCount = state.m_strRemainDBCount;
    // Beyond the int range a limit saturates, as GetEncryptInt does, rather than wrapping.
    g_nPassLimitTime = SaturatedAtoi(state.m_strPassLimitTime.c_str());
    g_nNotiLimitCount = SaturatedAtoi(state.m_strNotiLimitCount.c_str());
    g_nThreadInterval = SaturatedAtoi(state.m_strThreadInterval.c_str());
}

// Caller holds g_mutexApp. A later record under the same key replaces the earlier one.
void FillReqMap(ReqConfMap& map, const std::vector<CUserReqConf>& vtReqConf) {
    for (const CUserReqConf& req : vtReqConf)
        map.insert_or_assign(req.m_strReqKey, CALL_DATA{req.m_strReqDate, req.m_strReqTime,
                                                        req.m_strTelNum, req.m_strPassMin});
}

bool QueryState(CAccountProcess& account) {
    return RunAttempts(5, account.m_strErrorText, [&](const CWorkerCredentials& c) {
        return account.QueryState(c.m_strUserID.c_str(), c.m_strLoginToken.c_str());
    });
}

bool QueryReqConfNoProcess(CAccountProcess& account) {
    return RunAttempts(5, account.m_strErrorText, [&](const CWorkerCredentials& c) {
        return account.QueryReqConfNoProcess(c.m_strUserID.c_str(), c.m_strLoginToken.c_str());
    });
}

bool QueryReqConfComplete(CAccountProcess& account) {
    return RunAttempts(5, account.m_strErrorText, [&](const CWorkerCredentials& c) {
        return account.QueryReqConfComplete(c.m_strUserID.c_str(), c.m_strLoginToken.c_str());
    });
}

CWorkerOutcome RefreshRun(CAccountProcess& account) {
    const std::string& strError = account.m_strErrorText;
    const std::string& strCode = account.m_strResultCode;

    if (!QueryState(account) || !IsAccepted(strCode))
        return {FailedResult(strError),
                mFormat("GetQueryStateThread - QueryState(%s)", strError.c_str())};
    WriteShared([&] {
        CopyState(account);
        account.Clear();
    });

    // The pending map keeps what the screen shows until a list replaces it: a failed list
    // query must not read as "nothing pending".
    if (!QueryReqConfNoProcess(account) || !IsAccepted(strCode))
        return {FailedResult(strError),
                mFormat("GetQueryStateThread - QueryReqConfNoProcess(%s)", strError.c_str())};
    return {1, std::nullopt, [&account] {
                g_mapReqConfNo.clear();
                FillReqMap(g_mapReqConfNo, account.m_vtReqConfNoProcess);
            }};
}

CWorkerOutcome FullLoadRun(CAccountProcess& account) {
    const std::string& strError = account.m_strErrorText;
    const std::string& strCode = account.m_strResultCode;

    // Unlike the refresh, only "0000" is accepted from the state query.
    if (!QueryState(account))
        return {FailedResult(strError),
                mFormat("GetQueryAllDataThread - QueryState(%s)", strError.c_str())};
    if (IsCode(strCode, "0001"))
        return {2, mFormat("GetQueryAllDataThread - settring error(%s)", strCode.c_str())};
    if (!IsCode(strCode, "0000"))
        return {0, mFormat("GetQueryAllDataThread - QueryState(%s)", strCode.c_str())};
    WriteShared([&] {
        CopyState(account);
        account.Clear();
        g_mapReqConfNo.clear();
    });

    if (!QueryReqConfNoProcess(account) || !IsAccepted(strCode))
        return {FailedResult(strError),
                mFormat("GetQueryAllDataThread - QueryReqConfNoProcess(%s)", strError.c_str())};
    WriteShared([&] {
        FillReqMap(g_mapReqConfNo, account.m_vtReqConfNoProcess);
        account.Clear();
        g_mapReqConfComplete.clear();
    });

    if (!QueryReqConfComplete(account) || !IsAccepted(strCode))
        return {FailedResult(strError),
                mFormat("GetQueryAllDataThread - QueryReqConfComplete(%s)", strError.c_str())};
    return {1, std::nullopt,
            [&account] { FillReqMap(g_mapReqConfComplete, account.m_vtReqConfComplete); }};
}

}  // namespace

void QueryStateWorker() {
    RunWorker<CAccountProcess>(g_pCallFuncTimerOnly, RefreshRun);
}

void QueryAllDataWorker() {
    RunWorker<CAccountProcess>(g_pCallFunc, FullLoadRun);
}
