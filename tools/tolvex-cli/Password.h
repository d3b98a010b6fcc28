#pragma once
// The operator's password for tolvex-cli: TOLVEX_PASSWORD, or typed on the terminal
// without echo. It is never printed.
#include <string>

// False with strError set when there is neither the variable nor a terminal.
bool ReadPassword(const std::string& strUser, std::string& strPassword, std::string& strError);
// Overwrites the text before it is released.
void WipePassword(std::string& strPassword);
