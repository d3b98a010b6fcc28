// The workers before the service screen: the version check and the login.
#include <cstring>

#include "protocol/AccountProcess.h"
#include "protocol/ServerEnv.h"
#include "protocol/VersionProcess.h"
#include "util/SecureZero.h"
#include "util/StringFormat.h"
#include "work/WorkerShape.h"
#include "work/Workers.h"

namespace {

CWorkerOutcome VersionRun(CVersionProcess& version, const std::string& strVersion) {
    const bool bDone = RunAttempts(3, version.m_strErrorText, [&](const CWorkerCredentials&) {
        return version.GetVersionInfo(strVersion.c_str());
    });
    if (!bDone)
        return {FailedResult(version.m_strErrorText),
                mFormat("GetVersionInfo (%s)", version.m_strErrorText.c_str())};
    if (version.m_strCode == "9999") return {0, "CheckVersion - RES_ERROR_SERVER_WORK"};
    const std::string& strFlag = version.m_strVersionFlag;
    if (strFlag.empty() || strFlag == "0") return {0, "Need update"};
    if (strFlag == "1") return {1, "Version ok"};
    return {0};
}

CWorkerOutcome LoginRun(CAccountProcess& account, CSecretText& strUserPass) {
    const bool bDone = RunAttempts(3, account.m_strErrorText, [&](const CWorkerCredentials& c) {
        return account.UserQuery(c.m_strUserID.c_str(), strUserPass.Get().c_str());
    });
    // No copy of the password outlives the request in memory.
    strUserPass.Wipe();
    SecureZero(account.m_strUserPass);

    const std::string& strError = account.m_strErrorText;
    if (!bDone)
        return {FailedResult(strError), mFormat("GetUserInfoThread (%s)", strError.c_str())};
    const std::string& strCode = account.m_strResultCode;
    if (strCode == "0000") {
        // A token that does not fit the server environment's field would go back cut and be
        // refused later; the login fails here instead.
        const size_t nTokenLength = account.m_strLoginToken.size();
        if (nTokenLength >= sizeof(g_pSrvEnv->m_szLoginToken))
            return {0, mFormat("GetUserInfoThread - login token too long(%zu)", nTokenLength)};
        return {1, std::nullopt, [&account, nTokenLength] {
                    std::memcpy(g_pSrvEnv->m_szLoginToken, account.m_strLoginToken.c_str(),
                                nTokenLength + 1);
                    g_strPopupPrefix = account.m_strPopupPrefix;
                    g_strPopupIndex = account.m_strPopupIndex;
                }};
    }
    if (strCode == "0001")
        return {10, mFormat("GetUserInfoThread - REQUEST_USER_ID_ERROR(%s)", strError.c_str())};
    if (strCode == "0002")
        return {11, mFormat("GetUserInfoThread - REQUEST_PASSWORD_ERROR(%s)", strError.c_str())};
    return {0};
}

}  // namespace

void AppVersionWorker() {
    // Device fields have no lock: the host delivers them before the first exchange.
    const std::string strVersion = g_pSrvEnv->m_szAppVersionName;
    RunWorker<CVersionProcess>(g_pCallFunc, VersionRun, strVersion);
}

void UserInfoWorker(CSecretText strUserPass) {
    RunWorker<CAccountProcess>(g_pCallFunc, LoginRun, strUserPass);
}
