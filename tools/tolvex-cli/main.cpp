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

// Carries out one parsed command. Operations on an account take two exchanges, a login and then
// the command itself with the token the login returned; each exchange is reported through Emit,
// whose return value becomes the exit status.
class CliRun {
public:
    explicit CliRun(const CliArgs& args) : m_args(args) {}

    int Run() {
        // The override goes into the shared server settings before the first exchange, since Emit
        // reads the same settings for its hint. The port is replaced only together with an
        // address.
        if (!m_args.serverIP.empty()) {
            std::snprintf(g_pSrvEnv->m_szServerIP, sizeof(g_pSrvEnv->m_szServerIP), "%s",
                          m_args.serverIP.c_str());
            g_pSrvEnv->m_nServerPort = m_args.serverPort;
        }
        if (m_args.command == "version") {
            CVersionProcess version;
            const bool ok = version.GetVersionInfo(
                m_args.args.empty() ? g_pSrvEnv->m_szAppVersionName : m_args.args[0].c_str());
            return Emit(ReportVersion(version, ok));
        }
        // Like the version query, the statistics logs go out without a login, so they branch off
        // before a password is asked for.
        if (IsStatisticsLog(m_args.command)) return SendStatisticsLog();

        std::string password;
        std::string error;
        if (!ReadPassword("Password for " + m_args.user + ": ", password, error)) {
            std::fprintf(stderr, "tolvex-cli: %s\n", error.c_str());
            return 2;
        }
        CAccountProcess login;
        const bool loggedIn = login.UserQuery(m_args.user.c_str(), password.c_str());
        // Both copies, the local one and the one held by the login object, are blanked as soon as
        // the exchange returns, before anything is printed.
        WipePassword(password);
        WipePassword(login.m_strUserPass);
        // The token is shown by the login command alone: it is the one that asks for it.
        const int loginStatus = Emit(ReportAccount(login, loggedIn, m_args.command == "login"));
        // Status 0 says only that the exchange completed. The login command ends here even when
        // the server turned the user down; the other commands go on to check the result code.
        if (m_args.command == "login" || loginStatus != 0) return loginStatus;
        if (login.m_strResultCode != "0000") {
            std::fprintf(stderr, "tolvex-cli: login refused (%s %s); %s not run\n",
                         login.m_strResultCode.c_str(), login.m_strResultText.c_str(),
                         m_args.command.c_str());
            return 1;
        }
        return RunCommand(login.m_strLoginToken);
    }

private:
    // Arguments are taken by position without a count check here, so the parser must have supplied
    // four for play-log, six for multigame-log and two for the remaining log.
    int SendStatisticsLog() {
        const auto& args = m_args.args;
        CStatisProcess statis;
        bool ok = false;
        if (m_args.command == "play-log") {
            statis.m_strCommand = args[0];
            statis.m_PlayLog.m_strValue1 = args[1];
            statis.m_PlayLog.m_strValue2 = args[2];
            statis.m_PlayLog.m_strValue3 = args[3];
            ok = statis.SendPlayLog();
        } else if (m_args.command == "multigame-log") {
            CMultiGameLog& log = statis.m_MultiGameLog;
            log.m_strValue1 = args[0];
            log.m_strValue2 = args[1];
            // The field numbers skip 3: args[2] lands in m_strValue4 and args[5] in m_strValue7,
            // while m_strValue3 is left as constructed.
            log.m_strValue4 = args[2];
            log.m_strValue5 = args[3];
            log.m_strValue6 = args[4];
            log.m_strValue7 = args[5];
            ok = statis.SendMultiGameLog();
        } else {
            ok = statis.SendTransactionLog(args[0].c_str(), args[1].c_str());
        }
        return Emit(ReportStatis(statis, ok));
    }

    // Uses a fresh CAccountProcess, so the second report holds nothing left over from the login.
    // The user and token pointers borrow from strings that outlive the call.
    int RunCommand(const std::string& token) {
        const std::string& command = m_args.command;
        const auto& args = m_args.args;
        const char* user = m_args.user.c_str();
        const char* tokenText = token.c_str();
        CAccountProcess account;
        bool ok = false;
        if (command == "state") {
            ok = account.QueryState(user, tokenText);
        } else if (command == "transfer-list") {
            ok = account.QueryTransferNumList(user, tokenText);
        } else if (command == "pending") {
            ok = account.QueryReqConfNoProcess(user, tokenText);
        } else if (command == "completed") {
            ok = account.QueryReqConfComplete(user, tokenText);
        } else if (command == "set-state") {
            ok = account.ChangeProgState(user, tokenText, args[0].c_str());
        } else if (command == "set-transfer") {
            // As the screen does: the number travels as its digits alone.
            ok = account.ChangeTransferNum(user, tokenText,
                                           CMyFormat::AbstractDigit(args[0]).c_str());
        } else if (command == "handle") {
            ok = account.ChangeReqConf(user, tokenText, args[0].c_str());
        } else if (command == "promote-count") {
            ok = account.QueryStatisCount(user, tokenText);
        } else {  // "time"
            // This branch takes every name not matched above, so a new command needs its own
            // branch or it would run as a time query. No token is passed here.
            ok = account.QueryTime(user);
        }
        return Emit(ReportAccount(account, ok, false));
    }

    // Called once per exchange, so a successful "state" run with JSON output prints two objects,
    // the login's and then its own, each on one line.
    int Emit(const json& report) {
        if (m_args.json) {
            // Reply texts may hold bytes that are no UTF-8: replace them rather than fail.
            std::printf("%s\n",
                        report.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
        } else {
            // Only the human form moves to standard error on failure; JSON stays on standard
            // output either way, with "ok" telling the outcome.
            std::FILE* out = report["ok"] ? stdout : stderr;
            std::fprintf(out, "%s\n", HumanText(report).c_str());
        }
        // Flushing first keeps the report ahead of the hint when both streams end up in the same
        // place.
        std::fflush(stdout);
        const std::string hint = FailureHint(report, std::string(g_pSrvEnv->m_szServerIP) + ":" +
                                                         std::to_string(g_pSrvEnv->m_nServerPort));
        if (!hint.empty()) std::fprintf(stderr, "tolvex-cli: %s\n", hint.c_str());
        return report["ok"] ? 0 : 1;
    }

    // Held by reference: the parsed arguments must outlive the run, as main's local does.
    const CliArgs& m_args;
};

}  // namespace

// Help and version answers return before any server or password is touched. Usage text goes to
// standard output when asked for, but to standard error with status 2 when parsing fails.
int main(int argc, char** argv) {
    CliArgs args;
    std::string error;
    if (!ParseCliArgs(argc, argv, args, error)) {
        std::fprintf(stderr, "tolvex-cli: %s\n%s", error.c_str(), kCliUsage);
        return 2;
    }
    if (args.help) {
        std::fputs(kCliUsage, stdout);
        return 0;
    }
    if (args.version) {
        std::printf("%s\n", BuildVersionLine("tolvex-cli").c_str());
        return 0;
    }
    // g_SrvEnv read the deployment settings before main, while the log still wrote to
    // standard error, so an ignored setting is named there whatever --verbose says.
    if (!args.verbose) SetPlatformLogSink([](std::string_view) {});
    return CliRun(args).Run();
}
