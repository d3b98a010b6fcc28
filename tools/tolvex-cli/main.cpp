// tolvex-cli: runs protocol operations from the command line (see CliArgs.h). Exit status
// 0 when every exchange completed, 1 when one failed, 2 for a usage error.
#include <cstdio>
#include <string>

#include "devserver/PasswordPrompt.h"
#include "platform/log/PlatformLog.h"
#include "protocol/ServerEnv.h"
#include "tools/tolvex-cli/CliArgs.h"
#include "tools/tolvex-cli/CliReport.h"
#include "util/MyFormat.h"
#include "version/BuildVersion.h"

namespace {

using nlohmann::json;

class CCliRun {
public:
    explicit CCliRun(const CCliArgs& args) : m_args(args) {}

    int Run() {
        if (!m_args.strServerIP.empty()) {
            std::snprintf(g_pSrvEnv->m_szServerIP, sizeof(g_pSrvEnv->m_szServerIP), "%s",
                          m_args.strServerIP.c_str());
            g_pSrvEnv->m_nServerPort = m_args.nServerPort;
        }
        if (m_args.strCommand == "version") {
            CVersionProcess version;
            const bool bOk = version.GetVersionInfo(
                m_args.vtArgs.empty() ? g_pSrvEnv->m_szAppVersionName : m_args.vtArgs[0].c_str());
            return Emit(ReportVersion(version, bOk));
        }
        if (IsStatisticsLog(m_args.strCommand)) return SendStatisticsLog();

        std::string strPassword;
        std::string strError;
        if (!ReadPassword("Password for " + m_args.strUser + ": ", strPassword, strError)) {
            std::fprintf(stderr, "tolvex-cli: %s\n", strError.c_str());
            return 2;
        }
        CAccountProcess login;
        const bool bLoggedIn = login.UserQuery(m_args.strUser.c_str(), strPassword.c_str());
        WipePassword(strPassword);
        WipePassword(login.m_strUserPass);
        // The token is shown by the login command alone: it is the one that asks for it.
        const int nLoginStatus =
            Emit(ReportAccount(login, bLoggedIn, m_args.strCommand == "login"));
        if (m_args.strCommand == "login" || nLoginStatus != 0) return nLoginStatus;
        if (login.m_strResultCode != "0000") {
            std::fprintf(stderr, "tolvex-cli: login refused (%s %s); %s not run\n",
                         login.m_strResultCode.c_str(), login.m_strResultText.c_str(),
                         m_args.strCommand.c_str());
            return 1;
        }
        return RunCommand(login.m_strLoginToken);
    }

private:
    int SendStatisticsLog() {
        const auto& vtArgs = m_args.vtArgs;
        CStatisProcess statis;
        bool bOk = false;
        if (m_args.strCommand == "play-log") {
            statis.m_strCommand = vtArgs[0];
            statis.m_PlayLog.m_strValue1 = vtArgs[1];
            statis.m_PlayLog.m_strValue2 = vtArgs[2];
            statis.m_PlayLog.m_strValue3 = vtArgs[3];
            bOk = statis.SendPlayLog();
        } else if (m_args.strCommand == "multigame-log") {
            CMultiGameLog& log = statis.m_MultiGameLog;
            log.m_strValue1 = vtArgs[0];
            log.m_strValue2 = vtArgs[1];
            log.m_strValue4 = vtArgs[2];
            log.m_strValue5 = vtArgs[3];
            log.m_strValue6 = vtArgs[4];
            log.m_strValue7 = vtArgs[5];
            bOk = statis.SendMultiGameLog();
        } else {
            bOk = statis.SendTransactionLog(vtArgs[0].c_str(), vtArgs[1].c_str());
        }
        return Emit(ReportStatis(statis, bOk));
    }

    int RunCommand(const std::string& strToken) {
        const std::string& strCommand = m_args.strCommand;
        const auto& vtArgs = m_args.vtArgs;
        const char* pszUser = m_args.strUser.c_str();
        const char* pszToken = strToken.c_str();
        CAccountProcess account;
        bool bOk = false;
        if (strCommand == "state") {
            bOk = account.QueryState(pszUser, pszToken);
        } else if (strCommand == "transfer-list") {
            bOk = account.QueryTransferNumList(pszUser, pszToken);
        } else if (strCommand == "pending") {
            bOk = account.QueryReqConfNoProcess(pszUser, pszToken);
        } else if (strCommand == "completed") {
            bOk = account.QueryReqConfComplete(pszUser, pszToken);
        } else if (strCommand == "set-state") {
            bOk = account.ChangeProgState(pszUser, pszToken, vtArgs[0].c_str());
        } else if (strCommand == "set-transfer") {
            // As the screen does: the number travels as its digits alone.
            bOk = account.ChangeTransferNum(pszUser, pszToken,
                                            CMyFormat::AbstractDigit(vtArgs[0]).c_str());
        } else if (strCommand == "handle") {
            bOk = account.ChangeReqConf(pszUser, pszToken, vtArgs[0].c_str());
        } else if (strCommand == "promote-count") {
            bOk = account.QueryStatisCount(pszUser, pszToken);
        } else {  // "time"
            bOk = account.QueryTime(pszUser);
        }
        return Emit(ReportAccount(account, bOk, false));
    }

    int Emit(const json& report) {
        if (m_args.bJson) {
            // Reply texts may hold bytes that are no UTF-8: replace them rather than fail.
            std::printf("%s\n",
                        report.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
        } else {
            std::FILE* pOut = report["ok"] ? stdout : stderr;
            std::fprintf(pOut, "%s\n", HumanText(report).c_str());
        }
        std::fflush(stdout);
        const std::string strHint =
            FailureHint(report, std::string(g_pSrvEnv->m_szServerIP) + ":" +
                                    std::to_string(g_pSrvEnv->m_nServerPort));
        if (!strHint.empty()) std::fprintf(stderr, "tolvex-cli: %s\n", strHint.c_str());
        return report["ok"] ? 0 : 1;
    }

    const CCliArgs& m_args;
};

}  // namespace

int main(int argc, char** argv) {
    CCliArgs args;
    std::string strError;
    if (!ParseCliArgs(argc, argv, args, strError)) {
        std::fprintf(stderr, "tolvex-cli: %s\n%s", strError.c_str(), kCliUsage);
        return 2;
    }
    if (args.bHelp) {
        std::fputs(kCliUsage, stdout);
        return 0;
    }
    if (args.bVersion) {
        std::printf("%s\n", BuildVersionLine("tolvex-cli").c_str());
        return 0;
    }
    // g_SrvEnv read the deployment settings before main, while the log still wrote to
    // standard error, so an ignored setting is named there whatever --verbose says.
    if (!args.bVerbose) SetPlatformLogSink([](std::string_view) {});
    return CCliRun(args).Run();
}
