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
int g_promptTerminal = -1;
termios g_promptSaved{};

// False when not every byte went out; a prompt's line end is cosmetic, so callers may ignore it.
bool Write(int fd, std::string_view text) {
    return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void RestoreTerminalAndEnd(int signal) {
    // Only async-signal-safe calls here. The handler was installed to run once, so the
    // raised signal, delivered when it returns, takes its default action and ends the program.
    tcsetattr(g_promptTerminal, TCSAFLUSH, &g_promptSaved);
    Write(g_promptTerminal, "\n");
    raise(signal);
}

// Echo off for the life of the object, restored by its destructor or by an ending signal.
class QuietTerminal {
public:
    explicit QuietTerminal(int terminal) {
        if (tcgetattr(terminal, &g_promptSaved) != 0) return;
        g_promptTerminal = terminal;
        struct sigaction action {};
        action.sa_handler = RestoreTerminalAndEnd;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &action, &m_previous[i]);
        termios quiet = g_promptSaved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(terminal, TCSAFLUSH, &quiet);
        m_quiet = true;
    }
    ~QuietTerminal() {
        if (!m_quiet) return;
        tcsetattr(g_promptTerminal, TCSAFLUSH, &g_promptSaved);
        for (size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &m_previous[i], nullptr);
        g_promptTerminal = -1;
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

private:
    bool m_quiet = false;
    struct sigaction m_previous[std::size(kEndingSignals)]{};
};

}  // namespace

bool ReadPassword(const std::string& prompt, std::string& password, std::string& error) {
    if (const char* env = std::getenv("TOLVEX_PASSWORD")) {
        password = env;
        return true;
    }
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) {
        error = "no password: set TOLVEX_PASSWORD or run on a terminal";
        return false;
    }
    bool typed = false;
    {
        // Echo goes off before the prompt shows, so nothing typed after it is echoed.
        const QuietTerminal quiet(tty);
        if (Write(tty, prompt)) {
            password.clear();
            char c = 0;
            while (read(tty, &c, 1) == 1 && c != '\n' && c != '\r') password += c;
            c = 0;
            typed = true;
        }
    }
    if (typed) Write(tty, "\n");
    close(tty);
    if (!typed) error = "cannot prompt for the password";
    return typed;
}

void WipePassword(std::string& password) {
    volatile char* p = password.data();
    for (size_t i = 0; i < password.size(); ++i) p[i] = '\0';
    password.clear();
}
