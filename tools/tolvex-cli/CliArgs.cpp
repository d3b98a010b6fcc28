#include "tools/tolvex-cli/CliArgs.h"

#include <arpa/inet.h>

#include <cstdlib>

const char* const kCliUsage =
    "usage: tolvex-cli [--server IP:PORT] [--json] [--user USER] [--verbose] COMMAND [ARGS]\n"
    "       tolvex-cli --help | --version\n"
    "commands without a login:\n"
    "  version [NAME]                      version check (NAME: the version to ask about)\n"
    "  play-log CODE T1 T2 T3              play log, CODE 8001 to 8005\n"
    "  multigame-log T1 T2 T4 T5 T6 T7     multi-game log\n"
    "  transaction-log V1 V2               transaction log\n"
    "commands that log in first (they need the password, and --user USER; login USER names\n"
    "the user itself):\n"
    "  login USER                          log in and show the login token\n"
    "  state | transfer-list | pending | completed | promote-count | time\n"
    "  set-state 0|1                       stop or start the service\n"
    "  set-transfer NUMBER                 choose another transfer number\n"
    "  handle KEY                          mark a call request handled\n"
    "the password comes from TOLVEX_PASSWORD or is read from the terminal without echo\n";

namespace {

struct CCommandShape {
    const char* pszName;
    size_t nMinArgs;
    size_t nMaxArgs;
};

constexpr CCommandShape kCommands[] = {
    {"version", 0, 1},       {"login", 1, 1},
    {"state", 0, 0},         {"transfer-list", 0, 0},
    {"pending", 0, 0},       {"completed", 0, 0},
    {"set-state", 1, 1},     {"set-transfer", 1, 1},
    {"handle", 1, 1},        {"promote-count", 0, 0},
    {"time", 0, 0},          {"play-log", 4, 4},
    {"multigame-log", 6, 6}, {"transaction-log", 2, 2},
};

const CCommandShape* FindCommand(const std::string& strName) {
    for (const CCommandShape& shape : kCommands)
        if (strName == shape.pszName) return &shape;
    return nullptr;
}

bool ParseServer(const std::string& strText, CCliArgs& args) {
    const size_t nColon = strText.rfind(':');
    if (nColon == std::string::npos) return false;
    const std::string strIP = strText.substr(0, nColon);
    const std::string strPort = strText.substr(nColon + 1);
    in_addr addr{};
    char* pEnd = nullptr;
    const long nPort = std::strtol(strPort.c_str(), &pEnd, 10);
    if (strIP.size() > 15 || inet_pton(AF_INET, strIP.c_str(), &addr) != 1 || strPort.empty() ||
        *pEnd != '\0' || nPort < 1 || nPort > 65535)
        return false;
    args.strServerIP = strIP;
    args.nServerPort = static_cast<int>(nPort);
    return true;
}

}  // namespace

bool NeedsLogin(const std::string& strCommand) {
    return strCommand != "version" && !IsStatisticsLog(strCommand);
}

bool IsStatisticsLog(const std::string& strCommand) {
    // The logs carry no user id, token or password, so they are sent without a login.
    return strCommand == "play-log" || strCommand == "multigame-log" ||
           strCommand == "transaction-log";
}

bool ParseCliArgs(int argc, char** argv, CCliArgs& args, std::string& strError) {
    std::vector<std::string> vtPositional;
    bool bOptions = true;
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        if (bOptions && strArg == "--") {
            bOptions = false;
        } else if (bOptions && strArg == "--json") {
            args.bJson = true;
        } else if (bOptions && strArg == "--verbose") {
            args.bVerbose = true;
        } else if (bOptions && strArg == "--help") {
            args.bHelp = true;
            return true;
        } else if (bOptions && strArg == "--version") {
            args.bVersion = true;
            return true;
        } else if (bOptions && (strArg == "--server" || strArg == "--user")) {
            if (i + 1 >= argc) {
                strError = strArg + " needs a value";
                return false;
            }
            const std::string strValue = argv[++i];
            if (strArg == "--user") {
                args.strUser = strValue;
            } else if (!ParseServer(strValue, args)) {
                strError =
                    "--server takes IP:PORT (a dotted IPv4 address and a port 1-65535), not " +
                    strValue;
                return false;
            }
        } else if (bOptions && strArg.rfind("--", 0) == 0) {
            strError = "unknown option " + strArg;
            return false;
        } else {
            vtPositional.push_back(strArg);
        }
    }
    if (vtPositional.empty()) {
        strError = "no command given";
        return false;
    }
    args.strCommand = vtPositional[0];
    args.vtArgs.assign(vtPositional.begin() + 1, vtPositional.end());
    const CCommandShape* pShape = FindCommand(args.strCommand);
    if (pShape == nullptr) {
        strError = "unknown command " + args.strCommand;
        return false;
    }
    if (args.vtArgs.size() < pShape->nMinArgs || args.vtArgs.size() > pShape->nMaxArgs) {
        strError = args.strCommand + " takes " + std::to_string(pShape->nMinArgs) +
                   (pShape->nMaxArgs != pShape->nMinArgs ? " or " + std::to_string(pShape->nMaxArgs)
                                                         : "") +
                   " argument(s), not " + std::to_string(args.vtArgs.size());
        return false;
    }
    if (args.strCommand == "login") {
        if (!args.strUser.empty() && args.strUser != args.vtArgs[0]) {
            strError = "login USER and --user name different users";
            return false;
        }
        args.strUser = args.vtArgs[0];
    }
    if (NeedsLogin(args.strCommand) && args.strUser.empty()) {
        strError = args.strCommand + " needs --user USER";
        return false;
    }
    if (args.strCommand == "set-state" && args.vtArgs[0] != "0" && args.vtArgs[0] != "1") {
        strError = "set-state takes 0 (stop) or 1 (start), not " + args.vtArgs[0];
        return false;
    }
    if (args.strCommand == "play-log" &&
        (args.vtArgs[0].size() != 4 || args.vtArgs[0] < "8001" || args.vtArgs[0] > "8005")) {
        strError = "play-log CODE must be 8001 to 8005, not " + args.vtArgs[0];
        return false;
    }
    return true;
}
