/*
 * Fetches a password into a caller's string, from the environment first and otherwise from the
 * controlling terminal, and blanks such a string once the caller is done with it.
 */
#include "tools/tolvex-cli/Password.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

bool ReadPassword(const std::string& strUser, std::string& strPassword, std::string& strError) {
    // A variable that is set but empty still counts, and gives an empty password without a prompt.
    if (const char* pszEnv = std::getenv("TOLVEX_PASSWORD")) {
        strPassword = pszEnv;
        return true;
    }
    const int nTty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (nTty < 0) {
        strError = "no password: set TOLVEX_PASSWORD or run on a terminal";
        return false;
    }
    const std::string strPrompt = "Password for " + strUser + ": ";
    if (write(nTty, strPrompt.data(), strPrompt.size()) < 0) {
        close(nTty);
        strError = "cannot prompt for the password";
        return false;
    }
    termios saved{};
    const bool bTerminal = tcgetattr(nTty, &saved) == 0;
    if (bTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(nTty, TCSAFLUSH, &quiet);
    }
    strPassword.clear();
    char c = 0;
    while (read(nTty, &c, 1) == 1 && c != '\n' && c != '\r') strPassword += c;
    c = 0;
    // Echo must come back before the descriptor is closed, or the operator's shell would stay
    // silent.
    if (bTerminal) tcsetattr(nTty, TCSAFLUSH, &saved);
    if (write(nTty, "\n", 1) < 0) strError.clear();
    close(nTty);
    return true;
}

void WipePassword(std::string& strPassword) {
    // Writing through volatile keeps the compiler from dropping stores to text that is about to be
    // discarded.
    volatile char* p = strPassword.data();
    for (size_t i = 0; i < strPassword.size(); ++i) p[i] = '\0';
    strPassword.clear();
}
