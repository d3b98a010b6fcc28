#pragma once
// FlowLine: a command written as a flow line, from the row of the command table that parses
// it, so what the recorder writes reads back to the same command. Texts that need it are
// quoted and their line breaks written as "\n".
#include <string>
#include <string_view>

#include "platform/desktop/script/Script.h"

namespace desktop {

// The line for the command `name` with these arguments (of its row's shape), or "" when
// no row has that name or the arguments are of another shape.
std::string FlowLine(std::string_view name, const Arguments& arguments);

// A NODE argument named by a path ("loginBtn", "popup/#3") or by "text=TEXT", as a line
// holds it.
NodePath NodeNamed(const std::string& value);

}  // namespace desktop
