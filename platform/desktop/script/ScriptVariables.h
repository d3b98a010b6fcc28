#pragma once
// ${NAME} in a script's texts: a variable of the run that brought the command, else the
// environment's NAME, so a script need not hold a password.
#include <string>

#include "platform/desktop/script/Script.h"

namespace desktop {

// False with the name in `unset` when NAME is neither; `variables` may be null.
bool ExpandVariables(const std::string& text, const ScriptVariables* variables, std::string& out,
                     std::string& unset);

// A line as a failure shows it: the run's ${NAME} values in place, the names beside them
// ("expect-text txt_money 5,000 (${M} = \"5,000\")"). The environment's stay as written:
// that is where passwords come from.
std::string ShownWithVariables(const std::string& text, const ScriptVariables* variables);

}  // namespace desktop
