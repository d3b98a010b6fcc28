#pragma once
// ${NAME} in a script's texts: a variable of the run that brought the command, else the
// environment's NAME, so a script need not hold a password.
#include <string>

#include "platform/desktop/script/Script.h"

namespace desktop {

// False with the name in `unset` when NAME is neither; `variables` may be null.
bool ExpandVariables(const std::string& text, const ScriptVariables* variables, std::string& out,
                     std::string& unset);

}  // namespace desktop
