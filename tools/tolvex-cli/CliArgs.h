#pragma once
// The command line of tolvex-cli:
//   tolvex-cli [--server IP:PORT] [--json] [--user USER] [--verbose] COMMAND [ARGS]
#include <string>
#include <vector>

struct CliArgs {
    std::string serverIP;  // empty: the deployment settings
    int serverPort = 0;
    bool json = false;
    bool verbose = false;  // the transport's debug log on standard error
    bool help = false;     // --help: the usage on standard output, nothing else
    bool version = false;  // --version: the program's version line, nothing else
    std::string user;      // --user, or the argument of "login"
    std::string command;
    std::vector<std::string> args;
};

// False with error naming what is wrong.
bool ParseCliArgs(int argc, char** argv, CliArgs& args, std::string& error);

// True for the commands that need the password: login, and those that log in first.
bool NeedsLogin(const std::string& command);
// True for the three statistics logs, which are sent without a login.
bool IsStatisticsLog(const std::string& command);

extern const char* const kCliUsage;
