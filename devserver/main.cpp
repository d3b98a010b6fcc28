// tolvex-devserver: the development server as a program, on loopback only.
//   tolvex-devserver --listen 127.0.0.1:PORT --data FILE [--workers N] [--control PATH]
//   tolvex-devserver control PATH COMMAND...   (one command over the control channel)
//   tolvex-devserver --hash-password      (password from TOLVEX_PASSWORD, the terminal
//                                          without echo, or piped standard input)
#include <arpa/inet.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "control/ControlClient.h"
#include "control/ServerAnnouncement.h"
#include "devserver/ControlCommands.h"
#include "devserver/ControlServer.h"
#include "devserver/DataFile.h"
#include "devserver/DevServer.h"
#include "devserver/PasswordHash.h"
#include "devserver/PasswordPrompt.h"
#include "version/BuildVersion.h"

namespace {

const char kUsage[] =
    "usage: tolvex-devserver --listen 127.0.0.1:PORT --data FILE [--workers N] [--control PATH]\n"
    "       tolvex-devserver control PATH COMMAND...\n"
    "       tolvex-devserver --hash-password\n"
    "       tolvex-devserver --help | --version\n";

const char kHelp[] =
    "\n"
    "  --listen 127.0.0.1:PORT  serve the protocol on loopback (port 0: a free one, reported\n"
    "                           on the first line of output)\n"
    "  --data FILE              the accounts, versions and maintenance switch (JSON)\n"
    "  --workers N              connections served at once, 1 to 1024 (default 32)\n"
    "  --control PATH           take control commands on a Unix-domain socket at PATH; its\n"
    "                           folder is made 0700 if missing and must be private to you\n"
    "  --hash-password          print a password hash for a data file\n"
    "\n"
    "control PATH COMMAND... sends one command (its words joined by spaces) and prints the\n"
    "reply's text; exit status 0 on ok, 1 on an error, 2 on a usage error. Commands:\n"
    "  add-request TEL MINUTES_AGO [--user ID]  a pending call request; replies its key\n"
    "  complete KEY [--user ID]                 moves a pending request to the completed list\n"
    "  set FIELD VALUE [--user ID]              an account field as the data file writes it:\n"
    "      state, money, transfer_num, transfer_nums, promote_count, remain_db_count,\n"
    "      noti_limit_count, pass_limit_time, thread_interval, popup_prefix, popup_index,\n"
    "      new_requests_per_minute\n"
    "  fault OP close|hold|oversize|garbage|delay MS|reply TEXT [TIMES]\n"
    "                                           the next TIMES requests of OP (all until\n"
    "                                           clear-faults when no TIMES is given)\n"
    "  clear-faults                             every fault removed\n"
    "  requests OP                              how many requests of OP arrived\n"
    "  request OP N                             the text of the N-th of them, from 0\n"
    "  clock SECONDS                            the model's date (seconds since 1970) from now\n"
    "                                           on; it never goes back (a flow's own clock)\n"
    "Without --user a command works on the first account of the data file. A word holds a\n"
    "space as \\s, a backslash as \\\\, and \\t, \\n, \\r, \\xHH; request texts come back in\n"
    "the same escapes.\n";

// Returns the exit status, so a caller can report and leave in one statement.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "tolvex-devserver: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

// tolvex-devserver control PATH COMMAND...
int SendCommand(int argc, char** argv) {
    // Four arguments are the program, "control", PATH and one command word.
    if (argc < 4) return Usage("control takes PATH and a COMMAND");
    std::string command;
    // Only words after the first get a space in front: add-request, 0101 and 5 become "add-request
    // 0101 5".
    for (int i = 3; i < argc; ++i) command += std::string(i > 3 ? " " : "") + argv[i];
    const ControlReply reply = SendControlCommand(argv[2], command);
    if (!reply.ok) {
        std::fprintf(stderr, "tolvex-devserver: %s\n", reply.text.c_str());
        return 1;
    }
    // A reply without text prints nothing, not even a blank line.
    if (!reply.text.empty()) std::printf("%s\n", reply.text.c_str());
    return 0;
}

// Accepts only a loopback address: the development server is never reachable from outside.
bool ParseListen(const std::string& text, uint16_t& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    in_addr addr{};
    if (inet_pton(AF_INET, text.substr(0, colon).c_str(), &addr) != 1 ||
        addr.s_addr != htonl(INADDR_LOOPBACK))
        return false;
    const std::string portText = text.substr(colon + 1);
    char* end = nullptr;
    const long n = std::strtol(portText.c_str(), &end, 10);
    // The empty test matters because strtol reads "" as 0, which would pass as port 0. "80x" fails
    // at the x, and a number too large for long comes back as the largest long, above 65535.
    // `port` is set only on success.
    if (portText.empty() || *end != '\0' || n < 0 || n > 65535) return false;
    port = static_cast<uint16_t>(n);
    return true;
}

// 1 to 1024 connections served at once.
bool ParseWorkers(const std::string& text, size_t& workers) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || n < 1 || n > 1024) return false;
    workers = static_cast<size_t>(n);
    return true;
}

// The password as tolvex-cli reads it, or one line of standard input when that is no
// terminal (a pipe), so scripts can hash too.
int HashFromInput() {
    std::string password;
    std::string error;
    // The variable goes first: when it is set, a pipe is left unread and ReadPassword takes the
    // value.
    if (std::getenv("TOLVEX_PASSWORD") == nullptr && isatty(STDIN_FILENO) == 0) {
        // getline drops the line break, so it does not become part of the password.
        if (!std::getline(std::cin, password)) return Usage("no password on standard input");
    } else if (!ReadPassword("Password to hash: ", password, error)) {
        return Usage(error);
    }
    const std::string hash = HashPassword(password);
    // The plain text is needed no longer once the hash exists.
    WipePassword(password);
    std::printf("%s\n", hash.c_str());
    // An empty hash counts as failure and gives status 1, which a script can test.
    return hash.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Recognized only as the first argument; further on, "control" is an unknown argument.
    if (argc > 1 && std::strcmp(argv[1], "control") == 0) return SendCommand(argc, argv);
    std::string listen;
    std::string data;
    std::string controlPath;
    DevServerLimits limits;
    // Arguments act from left to right. --hash-password, --help and --version end the program as
    // soon as they are reached, before --listen or --data is required, but an unknown argument
    // ahead of them still wins. When an option is repeated, the last value counts.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--hash-password") return HashFromInput();
        if (arg == "--help") {
            std::printf("%s%s", kUsage, kHelp);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s\n", BuildVersionLine("tolvex-devserver").c_str());
            return 0;
        }
        // An option that is last on the line has no value; it falls through to the final else and
        // is reported as unknown.
        if (arg == "--control" && i + 1 < argc) {
            controlPath = argv[++i];
        } else if ((arg == "--listen" || arg == "--data") && i + 1 < argc) {
            (arg == "--listen" ? listen : data) = argv[++i];
        } else if (arg == "--workers" && i + 1 < argc) {
            // The index moves to the value before the check, so argv[i] in the message is the
            // rejected text.
            if (!ParseWorkers(argv[++i], limits.workers))
                return Usage(std::string("--workers takes 1 to 1024, not ") + argv[i]);
        } else {
            return Usage("unknown argument: " + arg);
        }
    }
    uint16_t port = 0;
    if (listen.empty()) return Usage("--listen is required");
    if (!ParseListen(listen, port)) return Usage("--listen takes 127.0.0.1:PORT, not " + listen);
    if (data.empty()) return Usage("--data is required");

    // Signals are taken by sigwait below, never by the server's threads.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit this mask, so it must be set before the servers start theirs. A Ctrl-C
    // during startup is not lost: it stays pending until sigwait.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    DevServer server(DevServer::DefaultKey(), limits);
    server.SetLogSink([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    std::string error;
    // Loaded before either server starts, so the first request or command finds the accounts in
    // place.
    if (!LoadServiceModel(data, server.Model(), error)) {
        std::fprintf(stderr, "tolvex-devserver: %s\n", error.c_str());
        return 1;
    }
    // Before the port is reported: whoever waits for that line may use the channel at once.
    ControlServer control;
    // The command callback refers to `server`, so `control` is declared after it and is destroyed
    // first, also on the early returns below.
    if (!controlPath.empty() &&
        !control.Start(
            controlPath, [&](const std::string& line) { return RunControlCommand(server, line); },
            [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }, &error)) {
        std::fprintf(stderr, "tolvex-devserver: %s\n", error.c_str());
        return 1;
    }
    if (!server.Start(port, &error)) {
        std::fprintf(stderr, "tolvex-devserver: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s%s:%u\n", kServerListeningPrefix, kServerLoopback, server.Port());
    // Standard output into a pipe is buffered in blocks; without the flush a waiting program would
    // not see the line while the server runs.
    std::fflush(stdout);
    if (!controlPath.empty())
        std::fprintf(stderr, "tolvex-devserver: control channel on %s\n", controlPath.c_str());

    int caught = 0;
    // The main thread rests here until one of the two signals arrives; serving goes on in other
    // threads.
    sigwait(&signals, &caught);
    // The control channel goes first, because its commands act on the server.
    control.Stop();
    server.Stop();
    // The set holds just two signals, so whatever is not SIGINT is SIGTERM.
    std::fprintf(stderr, "tolvex-devserver: stopped (%s)\n",
                 caught == SIGINT ? "SIGINT" : "SIGTERM");
    return 0;
}
