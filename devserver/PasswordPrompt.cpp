#include "devserver/PasswordPrompt.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string_view>

namespace {

// The signals that end a program at a prompt: each gives the terminal its echo back first.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Read by the signal handler; set before it is installed and kept until it is removed.
int g_nPromptTerminal = -1;
termios g_promptSaved{};

// False when not every byte went out; a prompt's line end is cosmetic, so callers may ignore it.
bool Write(int nFd, std::string_view text) {
    return write(nFd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void RestoreTerminalAndEnd(int nSignal) {
    // Only async-signal-safe calls here. The handler was installed to run once, so the
    // raised signal, delivered when it returns, takes its default action and ends the program.
    tcsetattr(g_nPromptTerminal, TCSAFLUSH, &g_promptSaved);
    Write(g_nPromptTerminal, "\n");
    raise(nSignal);
}

// Echo off for the life of the object, restored by its destructor or by an ending signal.
class CQuietTerminal {
public:
    explicit CQuietTerminal(int nTerminal) {
        if (tcgetattr(nTerminal, &g_promptSaved) != 0) return;
        g_nPromptTerminal = nTerminal;
        struct sigaction action {};
        action.sa_handler = RestoreTerminalAndEnd;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &action, &m_previous[i]);
        termios quiet = g_promptSaved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(nTerminal, TCSAFLUSH, &quiet);
        m_bQuiet = true;
    }
    ~CQuietTerminal() {
        if (!m_bQuiet) return;
        tcsetattr(g_nPromptTerminal, TCSAFLUSH, &g_promptSaved);
        for (size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &m_previous[i], nullptr);
        g_nPromptTerminal = -1;
    }
    CQuietTerminal(const CQuietTerminal&) = delete;
    CQuietTerminal& operator=(const CQuietTerminal&) = delete;

private:
    bool m_bQuiet = false;
    struct sigaction m_previous[std::size(kEndingSignals)]{};
};

}  // namespace

bool ReadPassword(const std::string& strPrompt, std::string& strPassword, std::string& strError) {
    if (const char* pszEnv = std::getenv("TOLVEX_PASSWORD")) {
        strPassword = pszEnv;
        return true;
    }
    const int nTty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (nTty < 0) {
        strError = "no password: set TOLVEX_PASSWORD or run on a terminal";
        return false;
    }
    bool bRead = false;
    {
        // Echo goes off before the prompt shows, so nothing typed after it is echoed.
        const CQuietTerminal quiet(nTty);
        if (Write(nTty, strPrompt)) {
            strPassword.clear();
            char c = 0;
            while (read(nTty, &c, 1) == 1 && c != '\n' && c != '\r') strPassword += c;
            c = 0;
            bRead = true;
        }
    }
    if (bRead) Write(nTty, "\n");
    close(nTty);
    if (!bRead) strError = "cannot prompt for the password";
    return bRead;
}

void WipePassword(std::string& strPassword) {
    volatile char* p = strPassword.data();
    for (size_t i = 0; i < strPassword.size(); ++i) p[i] = '\0';
    strPassword.clear();
}
