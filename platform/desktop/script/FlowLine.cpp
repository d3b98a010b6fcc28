/*
 * Turns a command's name and parsed arguments back into script text. FlowLine finds the command's
 * row, checks that the arguments have its shape, and lets std::visit pick the Words overload that
 * writes them, so a new argument shape needs an overload here too. Node texts are written as they
 * stand, which is why NodeNamed stores them already quoted.
 */
#include "platform/desktop/script/FlowLine.h"

#include <cstdio>

#include "platform/desktop/script/CommandTable.h"

namespace desktop {

namespace {

// A real line break would split the command over two script lines, so it becomes a backslash and
// an n.
std::string EscapedBreaks(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// A word as the parser's arguments read it: in double quotes when it holds a blank or a quote.
std::string Word(const std::string& value) {
    // Breaks are escaped before the test for quotes, so a line break alone does not cause quoting.
    const std::string escaped = EscapedBreaks(value);
    if (escaped.find_first_of(" \t\"") == std::string::npos) return escaped;
    std::string out = "\"";
    for (char c : escaped) out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

// %g drops trailing zeros and keeps six significant digits: 10.0 is written 10, and 0.50 is
// written 0.5.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

const char* DirectionWord(Direction direction) {
    switch (direction) {
        case Direction::kUp:
            return "up";
        case Direction::kDown:
            return "down";
        case Direction::kLeft:
            return "left";
        case Direction::kRight:
            return "right";
    }
    return "up";
}

std::string Node(const NodePath& path) {
    return path.text;
}

std::string Words(const NoArguments&) {
    return "";
}
std::string Words(const NodeArguments& a) {
    return Node(a.node);
}
// Negative seconds are left out of the line, while 0 is written; swipe's points follow the same
// rule.
std::string Words(const WaitArguments& a) {
    return Node(a.node) + (a.seconds >= 0 ? " " + Number(a.seconds) : "");
}
// The text comes last and stays unquoted, blanks included.
std::string Words(const NodeTextArguments& a) {
    return Node(a.node) + " " + EscapedBreaks(a.text);
}
std::string Words(const NodeYesNoArguments& a) {
    return Node(a.node) + (a.yes ? " yes" : " no");
}
std::string Words(const HoldArguments& a) {
    return Node(a.node) + " " + Number(a.seconds);
}
std::string Words(const SwipeArguments& a) {
    return Node(a.node) + " " + DirectionWord(a.direction) +
           (a.points >= 0 ? " " + Number(a.points) : "");
}
std::string Words(const ScrollArguments& a) {
    return Node(a.node) + " " + Node(a.list) + " " + DirectionWord(a.direction);
}
std::string Words(const SecondsArguments& a) {
    return Number(a.seconds);
}
std::string Words(const YesNoArguments& a) {
    return a.yes ? "yes" : "no";
}
std::string Words(const EventArguments& a) {
    return (a.any ? "--any " : "") + EscapedBreaks(a.text);
}
std::string Words(const FileArguments& a) {
    return a.file;
}
std::string Words(const BaselineArguments& a) {
    return a.name + (a.tolerance > 0 ? " " + Number(a.tolerance) : "");
}
std::string Words(const RequestArguments& a) {
    return a.code + (a.text.empty() ? "" : " " + EscapedBreaks(a.text));
}
std::string Words(const ServerArguments& a) {
    return a.line + (a.capture.empty() ? "" : " as " + a.capture);
}
std::string Words(const IfArguments& a) {
    return "visible " + Node(a.node);
}
std::string Words(const RetryArguments& a) {
    return std::to_string(a.attempts);
}
std::string Words(const EndArguments&) {
    return "";
}
std::string Words(const RunArguments& a) {
    std::string out = Word(a.file);
    // The pair is quoted as a whole, so NAME with the value a b stays one word: "NAME=a b".
    for (const auto& [name, value] : a.assignments) out += " " + Word(name + "=" + value);
    return out;
}

}  // namespace

std::string FlowLine(std::string_view name, const Arguments& arguments) {
    const CommandRow* row = FindCommand(name);
    // A row without a function, such as repeat, has no line here.
    if (!row || !row->run || row->shape.index() != arguments.index()) return "";
    const std::string words = std::visit([](const auto& shape) { return Words(shape); }, arguments);
    return std::string(row->name) + (words.empty() ? "" : " " + words);
}

NodePath NodeNamed(const std::string& value) {
    NodePath path;
    std::string error;
    ParseNodePath(value, path, error);
    // Set after parsing, because ParseNodePath stores the raw value: text=Log in must be held as
    // "text=Log in", quotes included.
    path.text = Word(value);
    return path;
}

}  // namespace desktop
