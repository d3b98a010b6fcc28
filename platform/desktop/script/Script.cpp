/*
 * Turns the text of a script into a flat list of commands and a list of faults. ParseScript takes
 * one line at a time, finds the command's row by its first word, copies the row's argument shape
 * and lets std::visit choose the Parse overload that fills it. Open blocks sit on a stack: a
 * repeat is unrolled in place at its end, while if, else, retry and their end stay in the list as
 * commands. A faulty line is recorded and reading goes on, so one pass reports many faults; only
 * passing the command cap stops it.
 */
#include "platform/desktop/script/Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>

#include "control/ControlGrammar.h"
#include "platform/desktop/script/CommandTable.h"

namespace desktop {

namespace {

// A wait or an expectation longer than this is a typing mistake, not a plan.
constexpr double kMaxSeconds = 24 * 3600;
// The message for a bad repeat spells this number out, so the two change together.
constexpr int kMaxRepeat = 10000;
constexpr double kMaxPoints = 100000;

bool IsBlank(char c) {
    // Counting '\r' as a blank lets Trim drop it from lines that end in "\r\n".
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Splits off the first word; `rest` keeps what follows it, trimmed.
std::string_view Word(std::string_view s, std::string_view& rest) {
    // Expects `s` without leading blanks, as Trim leaves it; a leading blank would give an empty
    // word. Empty input gives an empty word and an empty rest.
    size_t end = 0;
    while (end < s.size() && !IsBlank(s[end])) ++end;
    rest = Trim(s.substr(end));
    return s.substr(0, end);
}

// Splits off the first argument: a word, in which a part in double quotes may hold blanks
// (text="로그인 하기", NAME="a b"; \" is a quote inside). `raw` is the argument as written,
// `value` without its quotes; false for a quote left open.
bool Argument(std::string_view s, std::string_view& rest, std::string_view& raw,
              std::string& value) {
    // For `text="a b" next`, `value` becomes `text=a b`, `raw` keeps the quotes and `rest` is
    // `next`. A backslash before anything but a quote is kept, so "\n" reaches UnescapeLineBreaks
    // intact.
    value.clear();
    bool quoted = false;
    size_t end = 0;
    for (; end < s.size() && (quoted || !IsBlank(s[end])); ++end) {
        if (s[end] == '"') {
            quoted = !quoted;
        } else if (quoted && s[end] == '\\' && end + 1 < s.size() && s[end + 1] == '"') {
            value += '"';
            ++end;
        } else {
            value += s[end];
        }
    }
    raw = s.substr(0, end);
    rest = Trim(s.substr(end));
    return !quoted;
}

// A number from 0 to kMaxSeconds: the seconds of a wait, a tolerance, the points of a
// swipe (the last two have bounds of their own as well).
bool ParseNonNegative(std::string_view s, double& number) {
    const char* last = s.data() + s.size();
    auto [end, problem] = std::from_chars(s.data(), last, number);
    // The whole text must be consumed, which refuses "5s". The finite check is needed because
    // from_chars also reads "inf" and "nan". `number` may have been changed even when the result
    // is false.
    return !s.empty() && problem == std::errc() && end == last && std::isfinite(number) &&
           number >= 0 && number <= kMaxSeconds;
}

bool ParseCount(std::string_view s, int& count, int most) {
    const char* last = s.data() + s.size();
    // A number too large for an int is reported by from_chars as an error, so it is refused here
    // and does not wrap.
    auto [end, problem] = std::from_chars(s.data(), last, count);
    return !s.empty() && problem == std::errc() && end == last && count >= 0 && count <= most;
}

bool IsOperationCode(std::string_view s) {
    // The code stays text, which keeps its leading zeros: "0207" is not 207.
    return s.size() == 4 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ParseDirection(std::string_view s, Direction& direction, bool upDownOnly) {
    static const std::map<std::string_view, Direction> names = {
        {"up", Direction::kUp},
        {"down", Direction::kDown},
        {"left", Direction::kLeft},
        {"right", Direction::kRight},
    };
    const auto it = names.find(s);
    if (it == names.end()) return false;
    direction = it->second;
    return !upDownOnly || direction == Direction::kUp || direction == Direction::kDown;
}

// A baseline's name becomes NAME.png in the flow's baseline folder: no folders in it, and
// no hidden file.
bool IsBaselineName(std::string_view s) {
    // Refusing a dot at the front also rules out "." and "..".
    return !s.empty() && s.front() != '.' && s.size() <= 200 &&
           std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.';
           });
}

// A NODE argument: a path, or text=TEXT for the one shown node that shows TEXT.
std::string ParseNode(std::string_view args, std::string_view& rest, NodePath& path) {
    // The result is the reason for a failure, empty when the node parsed. On success `rest` starts
    // at the first word that belongs to the command itself.
    std::string_view raw;
    std::string value;
    if (!Argument(args, rest, raw, value)) return "has a quote left open";
    if (value.empty()) return "expects NODE";
    std::string error;
    if (!ParseNodePath(value, path, error)) return error;
    // Replaces the path's own text with the argument as typed, quotes included, so messages show
    // what the script says.
    path.text = std::string(raw);
    if (path.byText) path.shownText = UnescapeLineBreaks(path.shownText);
    // NODE inside=PANEL: the node looked for below the one node PANEL only.
    std::string_view after;
    // The next word is consumed only when it starts with "inside="; otherwise `rest` still begins
    // with it and the command's parser sees it.
    if (const std::string_view word = Word(rest, after); word.starts_with("inside=")) {
        path.inside = std::string(word.substr(7));
        if (path.inside.empty() || path.inside.find('/') != std::string::npos)
            return "inside= expects the name of one node";
        path.text += " " + std::string(word);
        rest = after;
    }
    return "";
}

bool YesNo(std::string_view s, bool& yes) {
    yes = s == "yes";
    return s == "yes" || s == "no";
}

// Each shape's parser fills its arguments from what follows the command's name; an empty
// result means they parsed. `row` is the command's row.
using Row = CommandRow;

std::string Parse(std::string_view args, NoArguments&, const Row&) {
    // The unnamed shape serves only to select this overload; a new shape needs an overload of its
    // own, or the std::visit in ParseScript does not compile.
    return args.empty() ? "" : "takes no arguments";
}

std::string Parse(std::string_view args, NodeArguments& out, const Row&) {
    std::string_view rest;
    if (std::string error = ParseNode(args, rest, out.node); !error.empty()) return error;
    return rest.empty() ? "" : "expects only NODE";
}

std::string Parse(std::string_view args, WaitArguments& out, const Row&) {
    std::string_view rest;
    if (std::string error = ParseNode(args, rest, out.node); !error.empty()) return error;
    // Without SECONDS the value stays as the row's shape had it, since ParseScript copies that
    // shape in before parsing.
    if (!rest.empty() && !ParseNonNegative(rest, out.seconds))
        return "expects NODE [SECONDS], SECONDS a number >= 0";
    return "";
}

std::string Parse(std::string_view args, NodeTextArguments& out, const Row&) {
    std::string_view rest;
    if (std::string error = ParseNode(args, rest, out.node); !error.empty()) return error;
    // The rest of the line is taken whole, with its quotes and inner blanks, and may be empty.
    out.text = UnescapeLineBreaks(rest);
    return "";
}

std::string Parse(std::string_view args, NodeYesNoArguments& out, const Row&) {
    std::string_view rest;
    if (std::string error = ParseNode(args, rest, out.node); !error.empty()) return error;
    return YesNo(rest, out.yes) ? "" : "expects NODE yes|no";
}

std::string Parse(std::string_view args, HoldArguments& out, const Row&) {
    std::string_view rest;
    if (std::string error = ParseNode(args, rest, out.node); !error.empty()) return error;
    return ParseNonNegative(rest, out.seconds) ? "" : "expects NODE SECONDS, SECONDS a number >= 0";
}

std::string Parse(std::string_view args, SwipeArguments& out, const Row&) {
    std::string_view rest, points;
    if (std::string error = ParseNode(args, rest, out.node); !error.empty()) return error;
    const std::string_view direction = Word(rest, points);
    if (!ParseDirection(direction, out.direction, false) ||
        (!points.empty() && (!ParseNonNegative(points, out.points) || out.points > kMaxPoints)))
        return "expects NODE up|down|left|right [POINTS]";
    return "";
}

std::string Parse(std::string_view args, ScrollArguments& out, const Row&) {
    std::string_view rest, direction;
    if (std::string error = ParseNode(args, rest, out.node); !error.empty()) return error;
    // The comparison relies on the exact wording that ParseNode returns for a missing argument; if
    // that text changes, it has to change here and in the parser for `if`.
    if (std::string error = ParseNode(rest, direction, out.list); !error.empty())
        return error == "expects NODE" ? "expects NODE LIST [up|down]" : error;
    if (!direction.empty() && !ParseDirection(direction, out.direction, true))
        return "expects NODE LIST [up|down]";
    return "";
}

std::string Parse(std::string_view args, SecondsArguments& out, const Row&) {
    return ParseNonNegative(args, out.seconds) ? "" : "expects SECONDS, a number >= 0";
}

std::string Parse(std::string_view args, YesNoArguments& out, const Row&) {
    return YesNo(args, out.yes) ? "" : "expects yes|no";
}

std::string Parse(std::string_view args, EventArguments& out, const Row&) {
    std::string_view rest;
    // The flag counts only as the first word; anywhere later it is part of the text.
    if (Word(args, rest) == "--any") {
        out.any = true;
        args = rest;
    }
    if (args.empty()) return "expects TEXT";
    out.text = UnescapeLineBreaks(args);
    return "";
}

std::string Parse(std::string_view args, FileArguments& out, const Row& row) {
    // The size comparison refuses a name that is nothing but the extension.
    if (args.empty() || args.find_first_of(" \t") != std::string_view::npos ||
        !args.ends_with(row.extension) || args.size() == row.extension.size())
        return "expects one FILE ending in " + std::string(row.extension);
    out.file = std::string(args);
    return "";
}

std::string Parse(std::string_view args, BaselineArguments& out, const Row&) {
    std::string_view tolerance;
    const std::string_view name = Word(args, tolerance);
    if (!IsBaselineName(name) ||
        (!tolerance.empty() && (!ParseNonNegative(tolerance, out.tolerance) || out.tolerance > 1)))
        return "expects NAME [TOLERANCE]: NAME of letters, digits, '-', '_' and '.', "
               "TOLERANCE the share of pixels that may differ, 0 to 1";
    out.name = std::string(name);
    return "";
}

std::string Parse(std::string_view args, RequestArguments& out, const Row&) {
    std::string_view rest;
    const std::string_view code = Word(args, rest);
    if (!IsOperationCode(code)) return "expects OP (four digits) [TEXT]";
    out.code = std::string(code);
    // TEXT is optional: an empty one is found in any request, so RequestLog::TakeNext then takes
    // the next one, whatever it holds.
    out.text = UnescapeLineBreaks(rest);
    return "";
}

// A server line is checked by the server's own grammar; one that uses ${NAME} waits for
// the loader, which knows the values.
bool IsVariableName(std::string_view s) {
    return !s.empty() && !(s.front() >= '0' && s.front() <= '9') &&
           std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_';
           });
}

// "WORDS as NAME": the words, and NAME in `name`; the whole text when it has no such end.
std::string_view WithoutCapture(std::string_view text, std::string& name) {
    // Searches from the right, so an earlier " as " stays among the words. "5 as i" gives "5" with
    // the name "i"; "5 as 9x" comes back whole, because a name cannot start with a digit, and
    // `name` is left alone.
    const size_t as = text.rfind(" as ");
    if (as == std::string_view::npos || !IsVariableName(Trim(text.substr(as + 4)))) return text;
    name = std::string(Trim(text.substr(as + 4)));
    return Trim(text.substr(0, as));
}

std::string Parse(std::string_view args, ServerArguments& out, const Row&) {
    // The ending "as NAME" belongs to the script, so it comes off before the server's grammar sees
    // the line.
    args = WithoutCapture(args, out.capture);
    out.line = std::string(args);
    if (out.line.find("${") != std::string::npos) return "";
    return CheckServerLine(out.line);
}

std::string Parse(std::string_view args, RunArguments& out, const Row&) {
    std::string_view rest, raw;
    if (!Argument(args, rest, raw, out.file) || out.file.empty())
        return "expects FILE [NAME=VALUE ...]";
    while (!rest.empty()) {
        std::string word;
        // `rest` is both input and output here, which works because Argument takes its input by
        // value and assigns `rest` last.
        if (!Argument(rest, rest, raw, word)) return "has a quote left open";
        // Splits at the first '=', so "A=b=c" gives A the value "b=c" and "A=" gives it an empty
        // one.
        const size_t equals = word.find('=');
        if (equals == 0 || equals == std::string::npos)
            return "expects NAME=VALUE, not " + std::string(raw);
        out.assignments.emplace_back(word.substr(0, equals),
                                     UnescapeLineBreaks(word.substr(equals + 1)));
    }
    return "";
}

std::string Parse(std::string_view args, IfArguments& out, const Row&) {
    std::string_view rest, after;
    if (Word(args, rest) != "visible") return "expects visible NODE";
    if (std::string error = ParseNode(rest, after, out.node); !error.empty())
        return error == "expects NODE" ? "expects visible NODE" : error;
    return after.empty() ? "" : "expects visible NODE";
}

// The message below names this bound as well.
constexpr int kMaxAttempts = 100;

std::string Parse(std::string_view args, RetryArguments& out, const Row&) {
    return ParseCount(args, out.attempts, kMaxAttempts) && out.attempts >= 1
               ? ""
               : "expects N, the attempts in all, from 1 to 100";
}

std::string Parse(std::string_view args, EndArguments&, const Row&) {
    return args.empty() ? "" : "takes no arguments";
}

// A block still open: repeat (unrolled when it ends), if or retry (run as they stand).
struct OpenRepeat {
    // An index and not a pointer, since the vector of commands may move its storage as it grows.
    size_t start;  // the block's first command
    int count;
    int line;
    std::string name;  // repeat N as NAME: ${NAME} is the round, 1 to N
    // Selects what `end` does in ParseScript, and names the block in the fault for a missing end.
    std::string_view kind = "repeat";
    bool hadElse = false;  // an if that has had its else
};

// Closes the innermost repeat: its block stands count times, or false past the cap.
bool CloseRepeat(std::vector<ScriptCommand>& commands, const OpenRepeat& repeat) {
    // Example: a block of 2 commands from index 3 with count 3 needs 3 + 2 * 3 = 9 places. Two
    // more copies are added to the one already there, and the commands at 3 and 4 are round 1, 5
    // and 6 round 2, 7 and 8 round 3.
    const size_t length = commands.size() - repeat.start;
    if (repeat.start + length * repeat.count > kMaxScriptCommands) return false;
    // A count of 0 drops the block after it was parsed, so faults inside it are still reported.
    if (repeat.count == 0) commands.resize(repeat.start);
    for (int i = 1; i < repeat.count; ++i)
        for (size_t j = 0; j < length; ++j) commands.push_back(commands[repeat.start + j]);
    if (repeat.name.empty()) return true;
    // An empty block, or one dropped above, leaves nothing to visit, so the division by `length`
    // is not reached with 0.
    for (size_t j = repeat.start; j < commands.size(); ++j) {
        // Copied commands share one map of variables with their source. Each gets a map of its own
        // before the write, or every round would end up with the last round's number; copying the
        // old map keeps the names set by inner repeats.
        auto variables = commands[j].variables
                             ? std::make_shared<ScriptVariables>(*commands[j].variables)
                             : std::make_shared<ScriptVariables>();
        (*variables)[repeat.name] = std::to_string((j - repeat.start) / length + 1);
        commands[j].variables = std::move(variables);
    }
    return true;
}

std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const CommandRow& row : CommandTable()) names.emplace_back(row.name);
    return names;
}

}  // namespace

std::string CheckServerLine(const std::string& line) {
    ControlLine parsed;
    std::string reason = CheckControlLine(line, parsed);
    // `parsed.rule` is read only when the grammar gave no reason against the line.
    if (!reason.empty() || (parsed.rule->word != std::string_view("requests") &&
                            parsed.rule->word != std::string_view("request")))
        return reason;
    return "reads the server's requests: expect-request OP [TEXT] checks them";
}

std::vector<const NodePath*> NodesOf(const Arguments& arguments) {
    // Picks up any shape with a member called `node` or `list`, so a new shape must use these
    // names to be found. The pointers lead into `arguments` and last only as long as it does.
    return std::visit(
        [](const auto& shape) {
            std::vector<const NodePath*> nodes;
            if constexpr (requires { shape.node; }) nodes.push_back(&shape.node);
            if constexpr (requires { shape.list; }) nodes.push_back(&shape.list);
            return nodes;
        },
        arguments);
}

std::string_view ScriptCommand::Name() const {
    return row ? row->name : std::string_view();
}

std::string UnescapeLineBreaks(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Only "\n" is an escape; any other backslash, a last one included, is copied as it
        // stands.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

Script ParseScript(std::string_view text) {
    Script script;
    std::vector<OpenRepeat> repeats;
    bool capped = false;
    const auto fault = [&script](int line, std::string reason) {
        script.faults.push_back({line, std::move(reason)});
    };
    int line = 0;
    while (!text.empty() || line == 0) {
        ++line;
        const size_t newline = text.find('\n');
        const std::string_view raw = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        const std::string_view trimmed = Trim(raw);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        if (trimmed.find('\0') != std::string_view::npos) {
            fault(line, "a zero byte in the line");
            continue;
        }
        std::string_view args;
        const std::string_view name = Word(trimmed, args);
        if (name == "repeat") {
            int count = 0;
            std::string counter;
            if (!ParseCount(WithoutCapture(args, counter), count, kMaxRepeat))
                fault(line, "repeat expects N [as NAME], N a whole number from 0 to 10000");
            // Opened even after a bad count, so that its `end` finds a partner and does not raise
            // a second fault.
            repeats.push_back({script.commands.size(), count, line, counter});
            continue;
        }
        // The end of an if or retry is a command of its own and goes on to the table below; the
        // end of a repeat is used up here and leaves no command.
        const bool closesBlock =
            name == "end" && !repeats.empty() && repeats.back().kind != "repeat";
        if (name == "end" && !closesBlock) {
            if (!args.empty()) fault(line, "end takes no arguments");
            if (repeats.empty()) {
                fault(line, "end without repeat, if or retry");
                continue;
            }
            if (!CloseRepeat(script.commands, repeats.back())) {
                fault(line, "the repeat makes more than " + std::to_string(kMaxScriptCommands) +
                                " commands");
                capped = true;
                break;
            }
            repeats.pop_back();
            continue;
        }
        // Only the innermost block counts: an else inside a repeat within an if is refused, and so
        // is a second else.
        if (name == "else" &&
            (repeats.empty() || repeats.back().kind != "if" || repeats.back().hadElse)) {
            fault(line, "else without if");
            continue;
        }
        const CommandRow* row = FindCommand(name);
        // A row without a function to run is treated like an unknown name.
        if (!row || !row->run) {
            fault(line, "unknown command \"" + std::string(name) + "\"" +
                            DidYouMean(name, CommandNames()));
            continue;
        }
        // Checked before each command is added, while CloseRepeat checks the same cap before
        // unrolling.
        if (script.commands.size() >= kMaxScriptCommands) {
            fault(line, "more than " + std::to_string(kMaxScriptCommands) + " commands");
            capped = true;
            break;
        }
        ScriptCommand command;
        command.line = line;
        command.row = row;
        command.source = std::string(trimmed);
        // The copied shape decides which Parse overload runs and supplies the defaults for
        // arguments left out.
        command.args = row->shape;
        const std::string error =
            std::visit([&](auto& shape) { return Parse(args, shape, *row); }, command.args);
        if (!error.empty()) {
            fault(line, std::string(name) + " " + error);
            if (name == "if" || name == "retry")  // its end is still to come
                repeats.push_back({script.commands.size(), 0, line, "", row->name});
            continue;
        }
        if (name == "if" || name == "retry") {
            // The block's kind is taken from the table row and not from `name`, which is a view
            // into the script's text.
            repeats.push_back({script.commands.size(), 0, line, "", row->name});
        } else if (name == "else") {
            repeats.back().hadElse = true;
        } else if (closesBlock) {
            // The end command records which kind of block it closes, since the stack that knows it
            // is gone after parsing.
            std::get<EndArguments>(command.args).endsRetry = repeats.back().kind == "retry";
            repeats.pop_back();
        }
        script.commands.push_back(std::move(command));
    }
    // Past the cap the script was not read to its end: its blocks are not open.
    for (const OpenRepeat& repeat : repeats)
        if (!capped) fault(repeat.line, std::string(repeat.kind) + " without end");
    // A missing end is found last but carries the line where its block opened, so the faults need
    // sorting. The stable sort keeps faults of one line in the order they were found.
    std::stable_sort(script.faults.begin(), script.faults.end(),
                     [](const ScriptFault& a, const ScriptFault& b) { return a.line < b.line; });
    if (!script.Ok()) {
        // Taken after the sort, so this is the fault nearest the top of the script.
        script.errorLine = script.faults.front().line;
        script.error = script.faults.front().reason;
    }
    return script;
}

}  // namespace desktop
