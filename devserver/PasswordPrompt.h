#pragma once
// An operator's password for tolvex-cli and tolvex-devserver alike: TOLVEX_PASSWORD, or
// typed on the terminal without echo. Echo comes back on every path, also when a signal
// (Ctrl-C at the prompt) ends the program. The password is never printed.
#include <string>

// False with `error` set when there is neither the variable nor a terminal.
bool ReadPassword(const std::string& prompt, std::string& password, std::string& error);
// Overwrites the text before it is released.
void WipePassword(std::string& password);
