/*
 * Turns the argument vector into a CliArgs or a one-line error. ParseCliArgs first splits options
 * from positional words, then checks the command against a table of argument counts, and last
 * applies the rules that hold for single commands. The later checks index the arguments without
 * testing their number, so they rely on the table check before them. Nothing here contacts a
 * server or asks for the password; NeedsLogin tells a caller whether a command requires one.
 */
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

// The counts leave out the command word itself, so "login USER" has one argument.
struct CommandShape {
    const char* name;
    size_t minArgs;
    size_t maxArgs;
};

// ParseCliArgs accepts only the names listed here. A new command that works without a login must
// also be named in NeedsLogin or IsStatisticsLog, because NeedsLogin answers true for any name it
// does not know.
constexpr CommandShape kCommands[] = {
    {"version", 0, 1},       {"login", 1, 1},
    {"state", 0, 0},         {"transfer-list", 0, 0},
    {"pending", 0, 0},       {"completed", 0, 0},
    {"set-state", 1, 1},     {"set-transfer", 1, 1},
    {"handle", 1, 1},        {"promote-count", 0, 0},
    {"time", 0, 0},          {"play-log", 4, 4},
    {"multigame-log", 6, 6}, {"transaction-log", 2, 2},
};

const CommandShape* FindCommand(const std::string& name) {
    for (const CommandShape& shape : kCommands)
        if (name == shape.name) return &shape;
    return nullptr;
}

// Writes to args only after both halves have passed, so a refused value leaves the earlier server
// in place.
bool ParseServer(const std::string& text, CliArgs& args) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string ip = text.substr(0, colon);
    const std::string portText = text.substr(colon + 1);
    in_addr addr{};
    char* end = nullptr;
    const long port = std::strtol(portText.c_str(), &end, 10);
    if (ip.size() > 15 || inet_pton(AF_INET, ip.c_str(), &addr) != 1 || portText.empty() ||
        *end != '\0' || port < 1 || port > 65535)
        return false;
    args.serverIP = ip;
    args.serverPort = static_cast<int>(port);
    return true;
}

}  // namespace

bool NeedsLogin(const std::string& command) {
    return command != "version" && !IsStatisticsLog(command);
}

bool IsStatisticsLog(const std::string& command) {
    // The logs carry no user id, token or password, so they are sent without a login.
    return command == "play-log" || command == "multigame-log" || command == "transaction-log";
}

// Fields without a matching option keep their value, so args should come in freshly constructed.
// Options may stand before or after the command, and a repeated one overrides the earlier.
bool ParseCliArgs(int argc, char** argv, CliArgs& args, std::string& error) {
    std::vector<std::string> positional;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            // Later words are positional even if they begin with "--", a second "--" included.
            options = false;
        } else if (options && arg == "--json") {
            args.json = true;
        } else if (options && arg == "--verbose") {
            args.verbose = true;
        } else if (options && arg == "--help") {
            args.help = true;
            // Returns before the command checks, so command may be empty here: a caller has to
            // look at help and version before it uses command.
            return true;
        } else if (options && arg == "--version") {
            args.version = true;
            return true;
        } else if (options && (arg == "--server" || arg == "--user")) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            // Takes the next word whatever it looks like, and moves i on so that the loop does not
            // read it again as a command or option.
            const std::string value = argv[++i];
            if (arg == "--user") {
                args.user = value;
            } else if (!ParseServer(value, args)) {
                error = "--server takes IP:PORT (a dotted IPv4 address and a port 1-65535), not " +
                        value;
                return false;
            }
        } else if (options && arg.rfind("--", 0) == 0) {
            error = "unknown option " + arg;
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty()) {
        error = "no command given";
        return false;
    }
    args.command = positional[0];
    args.args.assign(positional.begin() + 1, positional.end());
    const CommandShape* shape = FindCommand(args.command);
    if (shape == nullptr) {
        error = "unknown command " + args.command;
        return false;
    }
    if (args.args.size() < shape->minArgs || args.args.size() > shape->maxArgs) {
        // "version" with two arguments gives "version takes 0 or 1 argument(s), not 2". The "or"
        // wording suits a range of two neighbouring counts, which is the widest the table has.
        error = args.command + " takes " + std::to_string(shape->minArgs) +
                (shape->maxArgs != shape->minArgs ? " or " + std::to_string(shape->maxArgs) : "") +
                " argument(s), not " + std::to_string(args.args.size());
        return false;
    }
    if (args.command == "login") {
        if (!args.user.empty() && args.user != args.args[0]) {
            error = "login USER and --user name different users";
            return false;
        }
        // From here on the user is in args.user for login as for the other commands, so the next
        // check covers them alike.
        args.user = args.args[0];
    }
    if (NeedsLogin(args.command) && args.user.empty()) {
        error = args.command + " needs --user USER";
        return false;
    }
    if (args.command == "set-state" && args.args[0] != "0" && args.args[0] != "1") {
        error = "set-state takes 0 (stop) or 1 (start), not " + args.args[0];
        return false;
    }
    // The comparison is by text, so the length test matters: "80015" sorts between "8001" and
    // "8005" and would pass without it. With four characters only the five codes 8001 to 8005
    // remain.
    if (args.command == "play-log" &&
        (args.args[0].size() != 4 || args.args[0] < "8001" || args.args[0] > "8005")) {
        error = "play-log CODE must be 8001 to 8005, not " + args.args[0];
        return false;
    }
    return true;
}
