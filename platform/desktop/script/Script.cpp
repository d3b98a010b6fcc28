#include "platform/desktop/script/Script.h"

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
        {"type", {ScriptOp::kType, Shape::kNodeText}},
        {"advance", {ScriptOp::kAdvance, Shape::kSeconds}},
        {"background", {ScriptOp::kBackground, Shape::kNone}},
        {"foreground", {ScriptOp::kForeground, Shape::kNone}},
        {"screenshot", {ScriptOp::kScreenshot, Shape::kFile, ".png"}},
        {"dump", {ScriptOp::kDump, Shape::kFile, ".json"}},
        {"expect-text", {ScriptOp::kExpectText, Shape::kNodeText}},
        {"expect-bright", {ScriptOp::kExpectBright, Shape::kNodeYesNo}},
        {"expect-toast", {ScriptOp::kExpectToast, Shape::kText}},
        {"expect-noti", {ScriptOp::kExpectNoti, Shape::kText}},
        {"expect-call", {ScriptOp::kExpectCall, Shape::kText}},
        {"expect-exit", {ScriptOp::kExpectExit, Shape::kNone}},
        {"timeout", {ScriptOp::kTimeout, Shape::kSeconds}},
        {"quit", {ScriptOp::kQuit, Shape::kNone}},
    };
    return commands;
}

// A wait or an expectation longer than this is a typing mistake, not a plan.
constexpr double kMaxSeconds = 24 * 3600;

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

bool ParseSeconds(std::string_view s, double& seconds) {
    const char* last = s.data() + s.size();
    auto [end, problem] = std::from_chars(s.data(), last, seconds);
    return !s.empty() && problem == std::errc() && end == last && std::isfinite(seconds) &&
           seconds >= 0 && seconds <= kMaxSeconds;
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
        default:
            break;
    }
    const std::string_view node = Word(args, rest);
    if (node.empty()) return "expects NODE";
    std::string error;
    if (!ParseNodePath(std::string(node), command.path, error)) return error;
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
        default:
            return "";
    }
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
    int line = 0;
    while (!text.empty() || line == 0) {
        ++line;
        const size_t newline = text.find('\n');
        const std::string_view raw = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        const std::string_view trimmed = Trim(raw);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        if (trimmed.find('\0') != std::string_view::npos) {
            script.nErrorLine = line;
            script.strError = "a zero byte in the line";
            return script;
        }
        std::string_view args;
        const std::string_view name = Word(trimmed, args);
        const auto it = Commands().find(name);
        ScriptCommand command;
        command.nLine = line;
        command.strSource = std::string(trimmed);
        std::string error = it == Commands().end() ? "unknown command \"" + std::string(name) + "\""
                                                   : ParseArguments(it->second, args, command);
        if (!error.empty()) {
            script.nErrorLine = line;
            script.strError = it == Commands().end() ? error : std::string(name) + " " + error;
            return script;
        }
        command.op = it->second.op;
        script.vtCommands.push_back(std::move(command));
    }
    return script;
}

}  // namespace desktop
