#include "platform/desktop/script/Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>

namespace desktop {

namespace {

// What follows a command's name.
enum class Shape {
    kNone,         // background
    kNodeSeconds,  // wait-visible NODE [SECONDS]
    kNode,         // tap NODE
    kNodeText,     // type NODE TEXT
    kNodeYesNo,    // expect-bright NODE yes|no
    kSeconds,      // advance SECONDS
    kText,         // expect-toast TEXT
    kFile,         // screenshot FILE
    kNodeHold,     // hold NODE SECONDS
    kSwipe,        // swipe NODE up|down|left|right [POINTS]
    kNodeList,     // scroll-until-visible NODE LIST [up|down]
    kRun,          // run FILE [NAME=VALUE ...]
    kServer,       // server WORDS...
    kCodeText,     // expect-request OP [TEXT]
    kBaseline,     // expect-screenshot NAME [TOLERANCE]
};

struct Grammar {
    ScriptOp op;
    Shape shape;
    const char* szExtension = nullptr;  // kFile: the file's required ending
};

const std::map<std::string_view, Grammar>& Commands() {
    static const std::map<std::string_view, Grammar> commands = {
        {"wait-visible", {ScriptOp::kWaitVisible, Shape::kNodeSeconds}},
        {"wait-hidden", {ScriptOp::kWaitHidden, Shape::kNodeSeconds}},
        {"tap", {ScriptOp::kTap, Shape::kNode}},
        {"tap-cancel", {ScriptOp::kTapCancel, Shape::kNode}},
        {"hold", {ScriptOp::kHold, Shape::kNodeHold}},
        {"swipe", {ScriptOp::kSwipe, Shape::kSwipe}},
        {"scroll-until-visible", {ScriptOp::kScrollUntilVisible, Shape::kNodeList}},
        {"clear", {ScriptOp::kClear, Shape::kNode}},
        {"type", {ScriptOp::kType, Shape::kNodeText}},
        {"advance", {ScriptOp::kAdvance, Shape::kSeconds}},
        {"background", {ScriptOp::kBackground, Shape::kNone}},
        {"foreground", {ScriptOp::kForeground, Shape::kNone}},
        {"screenshot", {ScriptOp::kScreenshot, Shape::kFile, ".png"}},
        {"dump", {ScriptOp::kDump, Shape::kFile, ".json"}},
        {"record", {ScriptOp::kRecord, Shape::kFile, ".webp"}},
        {"stop-record", {ScriptOp::kStopRecord, Shape::kNone}},
        {"expect-screenshot", {ScriptOp::kExpectScreenshot, Shape::kBaseline}},
        {"mask", {ScriptOp::kMask, Shape::kNode}},
        {"unmask", {ScriptOp::kUnmask, Shape::kNode}},
        {"clear-masks", {ScriptOp::kClearMasks, Shape::kNone}},
        {"expect-text", {ScriptOp::kExpectText, Shape::kNodeText}},
        {"expect-bright", {ScriptOp::kExpectBright, Shape::kNodeYesNo}},
        {"expect-toast", {ScriptOp::kExpectToast, Shape::kText}},
        {"expect-noti", {ScriptOp::kExpectNoti, Shape::kText}},
        {"expect-call", {ScriptOp::kExpectCall, Shape::kText}},
        {"expect-exit", {ScriptOp::kExpectExit, Shape::kNone}},
        {"expect-request", {ScriptOp::kExpectRequest, Shape::kCodeText}},
        {"server", {ScriptOp::kServer, Shape::kServer}},
        {"run", {ScriptOp::kRun, Shape::kRun}},
        {"timeout", {ScriptOp::kTimeout, Shape::kSeconds}},
        {"quit", {ScriptOp::kQuit, Shape::kNone}},
    };
    return commands;
}

// A wait or an expectation longer than this is a typing mistake, not a plan.
constexpr double kMaxSeconds = 24 * 3600;
constexpr int kMaxRepeat = 10000;
constexpr double kMaxPoints = 100000;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Splits off the first word; `rest` keeps what follows it, trimmed.
std::string_view Word(std::string_view s, std::string_view& rest) {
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

bool ParseSeconds(std::string_view s, double& seconds) {
    const char* last = s.data() + s.size();
    auto [end, problem] = std::from_chars(s.data(), last, seconds);
    return !s.empty() && problem == std::errc() && end == last && std::isfinite(seconds) &&
           seconds >= 0 && seconds <= kMaxSeconds;
}

// A baseline's name becomes NAME.png in the flow's baseline folder: no folders in it, and
// no hidden file.
bool IsBaselineName(std::string_view s) {
    return !s.empty() && s.front() != '.' && s.size() <= 200 &&
           std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.';
           });
}

std::string ParseBaseline(std::string_view args, ScriptCommand& command) {
    std::string_view tolerance;
    const std::string_view name = Word(args, tolerance);
    if (!IsBaselineName(name) ||
        (!tolerance.empty() &&
         (!ParseSeconds(tolerance, command.fTolerance) || command.fTolerance > 1)))
        return "expects NAME [TOLERANCE]: NAME of letters, digits, '-', '_' and '.', "
               "TOLERANCE the share of pixels that may differ, 0 to 1";
    command.strText = std::string(name);
    return "";
}

bool ParseCount(std::string_view s, int& count, int most) {
    const char* last = s.data() + s.size();
    auto [end, problem] = std::from_chars(s.data(), last, count);
    return !s.empty() && problem == std::errc() && end == last && count >= 0 && count <= most;
}

bool IsOperationCode(std::string_view s) {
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

// A NODE argument: a path, or text=TEXT for the one shown node that shows TEXT.
std::string ParseNode(std::string_view args, std::string_view& rest, NodePath& path) {
    std::string_view raw;
    std::string value;
    if (!Argument(args, rest, raw, value)) return "has a quote left open";
    if (value.empty()) return "expects NODE";
    std::string error;
    if (!ParseNodePath(value, path, error)) return error;
    path.strText = std::string(raw);
    if (path.bByText) path.strShownText = UnescapeLineBreaks(path.strShownText);
    return "";
}

// The words after "server", as the control channel takes them: checked for their shape
// here, so a misspelt one stops the script before anything runs.
std::string CheckServerLine(std::string_view line) {
    std::string_view rest;
    const std::string_view verb = Word(line, rest);
    std::vector<std::string_view> words;
    for (std::string_view at = rest; !at.empty();) words.push_back(Word(at, at));
    if (verb == "add-request")
        return words.size() == 2 ? "" : "add-request expects TEL MINUTES_AGO";
    if (verb == "complete") return words.size() == 1 ? "" : "complete expects KEY";
    if (verb == "set") return words.size() >= 2 ? "" : "set expects FIELD VALUE";
    if (verb == "clear-faults") return words.empty() ? "" : "clear-faults takes no arguments";
    if (verb != "fault") return "expects add-request, complete, set, fault or clear-faults";
    static const char* const kUsage =
        "fault expects OP close|hold|oversize|garbage|delay MS|reply TEXT [TIMES]";
    if (words.size() < 2 || !IsOperationCode(words[0])) return kUsage;
    const std::string_view behaviour = words[1];
    if (behaviour == "delay" || behaviour == "reply") return words.size() >= 3 ? "" : kUsage;
    if (behaviour == "close" || behaviour == "hold" || behaviour == "oversize" ||
        behaviour == "garbage")
        return words.size() <= 3 ? "" : kUsage;
    return kUsage;
}

std::string ParseRun(std::string_view args, ScriptCommand& command) {
    std::string_view rest, raw;
    if (!Argument(args, rest, raw, command.strText) || command.strText.empty())
        return "expects FILE [NAME=VALUE ...]";
    while (!rest.empty()) {
        std::string word;
        if (!Argument(rest, rest, raw, word)) return "has a quote left open";
        const size_t equals = word.find('=');
        if (equals == 0 || equals == std::string::npos)
            return "expects NAME=VALUE, not " + std::string(raw);
        command.vtAssignments.emplace_back(word.substr(0, equals),
                                           UnescapeLineBreaks(word.substr(equals + 1)));
    }
    return "";
}

// Fills the command's arguments from `args`; an empty result means it parsed.
std::string ParseArguments(const Grammar& grammar, std::string_view args, ScriptCommand& command) {
    std::string_view rest;
    switch (grammar.shape) {
        case Shape::kNone:
            return args.empty() ? "" : "takes no arguments";
        case Shape::kSeconds:
            if (!ParseSeconds(args, command.fSeconds)) return "expects SECONDS, a number >= 0";
            return "";
        case Shape::kText:
            if (args.empty()) return "expects TEXT";
            command.strText = UnescapeLineBreaks(args);
            return "";
        case Shape::kFile:
            if (args.empty() || args.find_first_of(" \t") != std::string_view::npos ||
                !args.ends_with(grammar.szExtension) ||
                args.size() == std::string_view(grammar.szExtension).size())
                return std::string("expects one FILE ending in ") + grammar.szExtension;
            command.strText = std::string(args);
            return "";
        case Shape::kRun:
            return ParseRun(args, command);
        case Shape::kBaseline:
            return ParseBaseline(args, command);
        case Shape::kServer:
            command.strText = std::string(args);
            return CheckServerLine(args);
        case Shape::kCodeText: {
            const std::string_view code = Word(args, rest);
            if (!IsOperationCode(code)) return "expects OP (four digits) [TEXT]";
            command.strCode = std::string(code);
            command.strText = UnescapeLineBreaks(rest);
            return "";
        }
        default:
            break;
    }
    if (std::string error = ParseNode(args, rest, command.path); !error.empty()) return error;
    switch (grammar.shape) {
        case Shape::kNode:
            return rest.empty() ? "" : "expects only NODE";
        case Shape::kNodeText:
            command.strText = UnescapeLineBreaks(rest);
            return "";
        case Shape::kNodeYesNo:
            if (rest != "yes" && rest != "no") return "expects NODE yes|no";
            command.bYes = rest == "yes";
            return "";
        case Shape::kNodeSeconds:
            if (!rest.empty() && !ParseSeconds(rest, command.fSeconds))
                return "expects NODE [SECONDS], SECONDS a number >= 0";
            return "";
        case Shape::kNodeHold:
            if (!ParseSeconds(rest, command.fSeconds))
                return "expects NODE SECONDS, SECONDS a number >= 0";
            return "";
        case Shape::kSwipe: {
            std::string_view points;
            const std::string_view direction = Word(rest, points);
            if (!ParseDirection(direction, command.direction, false) ||
                (!points.empty() &&
                 (!ParseSeconds(points, command.fPoints) || command.fPoints > kMaxPoints)))
                return "expects NODE up|down|left|right [POINTS]";
            return "";
        }
        case Shape::kNodeList: {
            std::string_view direction;
            if (std::string error = ParseNode(rest, direction, command.listPath); !error.empty())
                return error == "expects NODE" ? "expects NODE LIST [up|down]" : error;
            command.direction = Direction::kDown;
            if (!direction.empty() && !ParseDirection(direction, command.direction, true))
                return "expects NODE LIST [up|down]";
            return "";
        }
        default:
            return "";
    }
}

struct OpenRepeat {
    size_t nStart;  // the block's first command
    int nCount;
    int nLine;
};

// Closes the innermost repeat: its block stands nCount times.
bool CloseRepeat(std::vector<ScriptCommand>& commands, const OpenRepeat& repeat) {
    const size_t length = commands.size() - repeat.nStart;
    if (repeat.nStart + length * repeat.nCount > kMaxScriptCommands) return false;
    if (repeat.nCount == 0) commands.resize(repeat.nStart);
    for (int i = 1; i < repeat.nCount; ++i)
        for (size_t j = 0; j < length; ++j) commands.push_back(commands[repeat.nStart + j]);
    return true;
}

}  // namespace

std::string UnescapeLineBreaks(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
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
    auto fail = [&script](int line, std::string error) {
        script.nErrorLine = line;
        script.strError = std::move(error);
        return script;
    };
    int line = 0;
    while (!text.empty() || line == 0) {
        ++line;
        const size_t newline = text.find('\n');
        const std::string_view raw = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        const std::string_view trimmed = Trim(raw);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        if (trimmed.find('\0') != std::string_view::npos)
            return fail(line, "a zero byte in the line");
        std::string_view args;
        const std::string_view name = Word(trimmed, args);
        if (name == "repeat") {
            int count = 0;
            if (!ParseCount(args, count, kMaxRepeat))
                return fail(line, "repeat expects N, a whole number from 0 to 10000");
            repeats.push_back({script.vtCommands.size(), count, line});
            continue;
        }
        if (name == "end") {
            if (!args.empty()) return fail(line, "end takes no arguments");
            if (repeats.empty()) return fail(line, "end without repeat");
            if (!CloseRepeat(script.vtCommands, repeats.back()))
                return fail(line, "the repeat makes more than 100000 commands");
            repeats.pop_back();
            continue;
        }
        const auto it = Commands().find(name);
        ScriptCommand command;
        command.nLine = line;
        command.strSource = std::string(trimmed);
        std::string error = it == Commands().end() ? "unknown command \"" + std::string(name) + "\""
                                                   : ParseArguments(it->second, args, command);
        if (!error.empty())
            return fail(line, it == Commands().end() ? error : std::string(name) + " " + error);
        command.op = it->second.op;
        script.vtCommands.push_back(std::move(command));
    }
    if (!repeats.empty()) return fail(repeats.back().nLine, "repeat without end");
    return script;
}

}  // namespace desktop
