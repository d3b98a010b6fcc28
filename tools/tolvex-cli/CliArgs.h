#pragma once
// The command line of tolvex-cli:
//   tolvex-cli [--server IP:PORT] [--json] [--user USER] [--verbose] COMMAND [ARGS]
#include <string>
#include <vector>

struct CCliArgs {
    std::string strServerIP;  // empty: the deployment settings
    int nServerPort = 0;
    bool bJson = false;
    bool bVerbose = false;  // the transport's debug log on standard error
    bool bHelp = false;     // --help: the usage on standard output, nothing else
    bool bVersion = false;  // --version: the program's version line, nothing else
    std::string strUser;    // --user, or the argument of "login"
    std::string strCommand;
    std::vector<std::string> vtArgs;
};

// False with strError naming what is wrong.
bool ParseCliArgs(int argc, char** argv, CCliArgs& args, std::string& strError);

// True for the commands that need the password: login, and those that log in first.
bool NeedsLogin(const std::string& strCommand);
// True for the three statistics logs, which are sent without a login.
bool IsStatisticsLog(const std::string& strCommand);

extern const char* const kCliUsage;
