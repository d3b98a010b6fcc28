// tolvex-devserver: the development server as a program, on loopback only.
//   tolvex-devserver --listen 127.0.0.1:PORT --data FILE [--workers N]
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

#include "devserver/DataFile.h"
#include "devserver/DevServer.h"
#include "devserver/PasswordHash.h"
#include "devserver/PasswordPrompt.h"
#include "version/BuildVersion.h"

namespace {

constexpr const char* kUsage =
    "usage: tolvex-devserver --listen 127.0.0.1:PORT --data FILE [--workers N]\n"
    "       tolvex-devserver --hash-password\n"
    "       tolvex-devserver --help | --version\n"
    "  --listen 127.0.0.1:PORT  the loopback address to serve; port 0 takes a free one,\n"
    "                           printed on the first line\n"
    "  --data FILE              the service model: accounts, requests, versions (JSON)\n"
    "  --workers N              connections served at once, 1 to 1024 (default 32)\n"
    "  --hash-password          print a password hash for a data file; the password comes\n"
    "                           from TOLVEX_PASSWORD, the terminal, or piped standard input\n"
    "Ctrl-C or SIGTERM stops the server.\n";

int Usage(const std::string& strProblem) {
    std::fprintf(stderr, "tolvex-devserver: %s\n%s", strProblem.c_str(), kUsage);
    return 2;
}

// Accepts only a loopback address: the development server is never reachable from outside.
bool ParseListen(const std::string& strText, uint16_t& nPort) {
    const size_t nColon = strText.rfind(':');
    if (nColon == std::string::npos) return false;
    in_addr addr{};
    if (inet_pton(AF_INET, strText.substr(0, nColon).c_str(), &addr) != 1 ||
        addr.s_addr != htonl(INADDR_LOOPBACK))
        return false;
    const std::string strPort = strText.substr(nColon + 1);
    char* pEnd = nullptr;
    const long n = std::strtol(strPort.c_str(), &pEnd, 10);
    if (strPort.empty() || *pEnd != '\0' || n < 0 || n > 65535) return false;
    nPort = static_cast<uint16_t>(n);
    return true;
}

// 1 to 1024 connections served at once.
bool ParseWorkers(const std::string& strText, size_t& nWorkers) {
    char* pEnd = nullptr;
    const long n = std::strtol(strText.c_str(), &pEnd, 10);
    if (strText.empty() || *pEnd != '\0' || n < 1 || n > 1024) return false;
    nWorkers = static_cast<size_t>(n);
    return true;
}

// The password as tolvex-cli reads it, or one line of standard input when that is no
// terminal (a pipe), so scripts can hash too.
int HashFromInput() {
    std::string strPassword;
    std::string strError;
    if (std::getenv("TOLVEX_PASSWORD") == nullptr && isatty(STDIN_FILENO) == 0) {
        if (!std::getline(std::cin, strPassword)) return Usage("no password on standard input");
    } else if (!ReadPassword("Password to hash: ", strPassword, strError)) {
        return Usage(strError);
    }
    const std::string strHash = HashPassword(strPassword);
    WipePassword(strPassword);
    std::printf("%s\n", strHash.c_str());
    return strHash.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string strListen;
    std::string strData;
    CDevServerLimits limits;
    for (int i = 1; i < argc; ++i) {
        const std::string strArg = argv[i];
        if (strArg == "--hash-password") return HashFromInput();
        if (strArg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (strArg == "--version") {
            std::printf("%s\n", BuildVersionLine("tolvex-devserver").c_str());
            return 0;
        }
        if ((strArg == "--listen" || strArg == "--data") && i + 1 < argc) {
            (strArg == "--listen" ? strListen : strData) = argv[++i];
        } else if (strArg == "--workers" && i + 1 < argc) {
            if (!ParseWorkers(argv[++i], limits.nWorkers))
                return Usage(std::string("--workers takes 1 to 1024, not ") + argv[i]);
        } else {
            return Usage("unknown argument: " + strArg);
        }
    }
    uint16_t nPort = 0;
    if (strListen.empty()) return Usage("--listen is required");
    if (!ParseListen(strListen, nPort))
        return Usage("--listen takes 127.0.0.1:PORT, not " + strListen);
    if (strData.empty()) return Usage("--data is required");

    // Signals are taken by sigwait below, never by the server's threads.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    CDevServer server(CDevServer::DefaultKey(), limits);
    server.SetLogSink(
        [](const std::string& strLine) { std::fprintf(stderr, "%s\n", strLine.c_str()); });
    std::string strError;
    if (!LoadServiceModel(strData, server.Model(), strError)) {
        std::fprintf(stderr, "tolvex-devserver: %s\n", strError.c_str());
        return 1;
    }
    if (!server.Start(nPort, &strError)) {
        std::fprintf(stderr, "tolvex-devserver: %s\n", strError.c_str());
        return 1;
    }
    std::printf("tolvex-devserver: listening on 127.0.0.1:%u\n", server.Port());
    std::fflush(stdout);

    int nSignal = 0;
    sigwait(&signals, &nSignal);
    server.Stop();
    std::fprintf(stderr, "tolvex-devserver: stopped (%s)\n",
                 nSignal == SIGINT ? "SIGINT" : "SIGTERM");
    return 0;
}
