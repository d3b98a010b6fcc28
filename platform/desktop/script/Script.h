#pragma once
// Script: the automation language, one command a line, "#" starting a comment line.
// Each command's name, usage and argument shape come from the command table
// (CommandTable); a command holds its arguments in the shape's own type. ParseScript is
// pure (text in, commands or every fault with its line out), so any bytes may be thrown
// at it; "repeat N" ... "end" blocks are unrolled there, "run" lines stay for LoadScript
// (ScriptLoader), which reads the sub-scripts they name.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/desktop/script/NodePath.h"

namespace desktop {

struct CommandRow;

// Which way the finger moves (swipe), or which way a list is searched
// (scroll-until-visible: down looks further down, the finger moving up).
enum class Direction { kUp, kDown, kLeft, kRight };

using ScriptVariables = std::map<std::string, std::string>;

// The argument shapes. Texts have "\n" turned into line breaks; `${NAME}` stays in them
// until the line runs.
struct NoArguments {};
struct NodeArguments {  // tap NODE
    NodePath node;
};
struct WaitArguments {  // wait-visible NODE [SECONDS]
    NodePath node;
    double seconds = -1;  // -1: the current timeout
};
struct NodeTextArguments {  // type NODE TEXT
    NodePath node;
    std::string text;
};
struct NodeYesNoArguments {  // expect-bright NODE yes|no
    NodePath node;
    bool yes = false;
};
struct HoldArguments {  // hold NODE SECONDS
    NodePath node;
    double seconds = 0;
};
struct SwipeArguments {  // swipe NODE up|down|left|right [POINTS]
    NodePath node;
    Direction direction = Direction::kUp;
    double points = -1;  // -1: the default
};
struct ScrollArguments {  // scroll-until-visible NODE LIST [up|down]
    NodePath node;
    NodePath list;
    Direction direction = Direction::kDown;
};
struct SecondsArguments {  // advance SECONDS
    double seconds = 0;
};
struct YesNoArguments {  // expect-busy yes|no
    bool yes = false;
};
struct EventArguments {  // expect-toast [--any] TEXT
    std::string text;
    bool any = false;  // any one not matched yet, not only those since the last action
};
struct FileArguments {  // screenshot FILE.png
    std::string file;
};
struct BaselineArguments {  // expect-screenshot NAME [TOLERANCE]
    std::string name;
    double tolerance = 0;  // the share of pixels that may differ
};
struct RequestArguments {  // expect-request OP [TEXT]
    std::string code;
    std::string text;
};
struct ServerArguments {  // server WORDS... [as KEY]
    std::string line;
    std::string capture;  // as KEY: the reply's value becomes ${KEY} for later lines
};
struct IfArguments {  // if visible NODE
    NodePath node;
};
struct RetryArguments {  // retry N
    int attempts = 1;    // in all, the first among them
};
struct EndArguments {  // the end of an if or retry block (a repeat's is unrolled away)
    bool endsRetry = false;
};
struct RunArguments {  // run FILE [NAME=VALUE ...]
    std::string file;
    std::vector<std::pair<std::string, std::string>> assignments;
};

using Arguments =
    std::variant<NoArguments, NodeArguments, WaitArguments, NodeTextArguments, NodeYesNoArguments,
                 HoldArguments, SwipeArguments, ScrollArguments, SecondsArguments, YesNoArguments,
                 EventArguments, FileArguments, BaselineArguments, RequestArguments,
                 ServerArguments, IfArguments, RetryArguments, EndArguments, RunArguments>;

// The node arguments of a command, in order (none for most shapes; if's is one).
std::vector<const NodePath*> NodesOf(const Arguments& arguments);

struct ScriptCommand {
    int line = 0;
    const CommandRow* row = nullptr;  // its row of the command table
    std::string source;               // the line as written, trimmed, for messages
    Arguments args;

    // Where the command comes from: its file ("" for a script given as text) and, for a
    // sub-script's command, the chain of run lines that brought it, as messages say it
    // ("flows/login.tvs line 12: run _login.tvs: ").
    std::string file;
    std::string calledFrom;
    // The ${NAME} values of the run that brought the command and of the repeat ... as NAME
    // blocks around it; the environment's beside.
    std::shared_ptr<const ScriptVariables> variables;

    // The command's name, as the table gives it.
    std::string_view Name() const;
    template <typename Shape>
    const Shape& Args() const {
        return std::get<Shape>(args);
    }
};

// A fault found before anything runs: the line and why ("" for the file as a whole).
struct ScriptFault {
    int line = 0;
    std::string reason;
};

struct Script {
    std::vector<ScriptCommand> commands;  // those that parsed: with a fault, none runs
    std::string file;                 // the file it was read from; "" for a script given as text
    std::vector<ScriptFault> faults;  // every fault, in line order
    int errorLine = 0;                // the first fault's line; 0 when the script parsed
    std::string error;                // and its reason
    // The development server's control socket, for server and expect-request.
    std::string controlSocket;
    bool Ok() const { return faults.empty(); }
};

// More commands than this in all, after repeat and run, is a runaway, not a plan.
constexpr size_t kMaxScriptCommands = 100000;

Script ParseScript(std::string_view text);

// A server line's shape by the development server's own grammar: "" or the reason.
std::string CheckServerLine(const std::string& line);

// A text as scripts and command lines write it: "\\n" for a line break.
std::string UnescapeLineBreaks(std::string_view text);

}  // namespace desktop
