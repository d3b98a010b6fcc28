#pragma once
// CommandTable: the flow commands, one row each: its name, its usage, what it does (the
// README's table and --help come from these), the shape of its arguments (which says
// which of them are nodes), and the runner's function that runs it. The parser, the
// check before anything runs, the lists and the runner all read this one table: a new
// command is a row here and its function in ScriptRunner.
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/script/Script.h"

namespace desktop {

class ScriptRunner;

// What running a command for one round came to.
enum class StepOutcome { kDone, kWait, kStop };
using CommandRun = StepOutcome (ScriptRunner::*)(const ScriptCommand& command, double now);

struct CommandRow {
    std::string_view name;
    std::string_view usage;      // as the README writes it: "wait-visible NODE [SECONDS]"
    std::string_view summary;    // what it does, one sentence or two
    Arguments shape;             // the alternative of its arguments' shape
    std::string_view extension;  // a FILE argument's required ending
    CommandRun run = nullptr;    // null for the block words (repeat, end)
    bool acts = false;           // acts on the application: later expectations of toasts,
                                 // notifications and calls see what came from its start
    bool drivesServer = false;   // talks to the development server's control channel
    bool runsAfterEnd = false;   // may run after the application ended
};

const std::vector<CommandRow>& CommandTable();
const CommandRow* FindCommand(std::string_view name);

// The README's table of commands, header included, one row a command.
std::string CommandTableMarkdown();
// The commands' usages, one a line, indented, for --help.
std::string CommandUsageList();

// Up to three of `names` within a small edit distance of `word`, closest first.
std::vector<std::string> ClosestNames(std::string_view word, const std::vector<std::string>& names);
// " (did you mean a, b?)" for the closest names, or "".
std::string DidYouMean(std::string_view word, const std::vector<std::string>& names);

}  // namespace desktop
