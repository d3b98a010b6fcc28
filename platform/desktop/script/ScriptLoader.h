#pragma once
// ScriptLoader: a script file with the sub-scripts its "run FILE [NAME=VALUE ...]" lines
// name (relative to the file that names them), read and parsed before anything runs and
// put in place of their run lines, so every error of every file is found first. A run
// that comes back to a file it is already in is an error, as is a script that drives the
// development server without its control channel in TOLVEX_DEVSERVER_CONTROL.
#include <string>

#include "platform/desktop/script/Script.h"

namespace desktop {

// The environment variable that names the development server's control socket.
extern const char* const kControlSocketVariable;

// False with every fault in `error`, one a line: "FILE line N: ..." (a sub-script's after
// the run lines that led to it) or "FILE: REASON" for a file that is not a regular file
// that reads. More than kMaxScriptCommands commands and run lines in all, after repeat
// and run, is a fault found while reading, before the flow grows any further. With faults,
// `script` still holds the commands that parsed, for a check of their nodes; none may run.
bool LoadScript(const std::string& file, Script& script, std::string& error);

}  // namespace desktop
