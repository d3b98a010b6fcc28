/*
 * Works out which node a failing command was after and draws a node dump as nested lists with that
 * node marked. TargetOfCommand reduces the command to a name or a text, and NodeDumpHtml parses
 * the dump and lets NodeHtml walk it against that target. Children are drawn before their parent's
 * line is added, because a parent opens when something below it is marked.
 */
#include "platform/desktop/runner/NodeDumpTree.h"

#include <nlohmann/json.hpp>

#include "platform/desktop/runner/Markup.h"
#include "platform/desktop/runner/StepJson.h"
#include "platform/json/JsonRead.h"

namespace desktop {

namespace {

// Commands whose first argument is no node.
bool TakesNode(const std::string& name) {
    // A command not listed counts as taking a node, so a new one that takes none belongs here;
    // otherwise its first argument would be searched for in the dump.
    for (const char* other : {"advance",
                              "background",
                              "foreground",
                              "screenshot",
                              "record",
                              "stop-record",
                              "expect-screenshot",
                              "clear-masks",
                              "dump",
                              "expect-toast",
                              "expect-noti",
                              "expect-call",
                              "expect-exit",
                              "expect-request",
                              "server",
                              "run",
                              "repeat",
                              "end",
                              "timeout",
                              "quit"})
        if (name == other) return false;
    return true;
}

// A missing or non-boolean field gives the fallback. The callers pass true, so a state is noted
// only for an explicit false.
bool Flag(const nlohmann::json& node, const char* name, bool otherwise) {
    const auto it = node.find(name);
    return it != node.end() && it->is_boolean() ? it->get<bool>() : otherwise;
}

// A name in the target takes precedence over a text. An empty target matches nothing; without the
// check, nodes lacking a text would all match it.
bool Matches(const nlohmann::json& node, const DumpTarget& target) {
    if (!target.name.empty()) return JsonText(node, "name") == target.name;
    return !target.text.empty() && JsonText(node, "text") == target.text;
}

// The node's line and its children; true when it or one below it is marked.
bool NodeHtml(const nlohmann::json& node, const DumpTarget& target, int depth, std::string& out,
              int& marked) {
    if (!node.is_object()) return false;
    std::string children;
    bool below = false;
    const auto list = node.find("children");
    const bool hasChildren = list != node.end() && list->is_array() && !list->empty();
    // The |= calls NodeHtml for each child even after a match, where || would skip the remaining
    // children and leave them out of the tree.
    if (hasChildren)
        for (const auto& child : *list)
            below |= NodeHtml(child, target, depth + 1, children, marked);
    const bool self = Matches(node, target);
    marked += self;

    std::string line =
        "<span class=\"name\">" +
        EscapeMarkup(JsonText(node, "name").empty() ? "(unnamed)" : JsonText(node, "name")) +
        "</span> <span class=\"kind\">" + EscapeMarkup(JsonText(node, "kind")) + "</span>";
    if (const auto tag = node.find("tag");
        tag != node.end() && tag->is_number_integer() && *tag != -1)
        line += " <span class=\"tag\">#" + std::to_string(tag->get<long long>()) + "</span>";
    if (node.contains("text"))
        line += " <span class=\"text\">\"" + EscapeMarkup(JsonText(node, "text")) + "\"</span>";
    // "hidden" takes the place of "not shown", while "dim" is noted independently of both.
    if (!Flag(node, "visible", true))
        line += " <span class=\"state\">hidden</span>";
    else if (!Flag(node, "shown", true))
        line += " <span class=\"state\">not shown</span>";
    if (!Flag(node, "bright", true)) line += " <span class=\"state\">dim</span>";
    const std::string mark = self ? " class=\"target\"" : "";
    if (hasChildren) {
        // The root is open, and below it only marked nodes and those leading to them, so the
        // marked line is in view while other branches stay folded.
        const bool open = below || self || depth == 0;
        out += "<li" + mark + "><details" + (open ? " open" : "") + "><summary>" + line +
               "</summary><ul>" + children + "</ul></details></li>";
    } else {
        out += "<li" + mark + "><span class=\"leaf\">" + line + "</span></li>";
    }
    return self || below;
}

}  // namespace

DumpTarget TargetOfCommand(const std::string& command) {
    const size_t nameEnd = command.find(' ');
    if (nameEnd == std::string::npos || !TakesNode(command.substr(0, nameEnd))) return {};
    const size_t start = command.find_first_not_of(' ', nameEnd);
    if (start == std::string::npos) return {};
    DumpTarget target;
    if (command.compare(start, 5, "text=") == 0) {
        std::string text = command.substr(start + 5);
        if (text.starts_with('"')) {
            // A quoted text runs to the closing quote; \" is a quote inside.
            std::string unquoted;
            // The backslash takes the next character as it is: "a\"b" yields a"b. Without a
            // closing quote the text runs to the end of the command.
            for (size_t i = 1; i < text.size() && text[i] != '"'; ++i)
                unquoted += text[i] == '\\' && i + 1 < text.size() ? text[++i] : text[i];
            target.text = unquoted;
        } else {
            target.text = text.substr(0, text.find(' '));
        }
        return target;
    }
    // Only the last step counts: menu/save gives save. Without a slash, rfind returns npos, and
    // adding 1 wraps it to 0, which keeps the whole path.
    const std::string path = command.substr(start, command.find(' ', start) - start);
    const std::string last = path.substr(path.rfind('/') + 1);
    // A last step beginning with # is not taken as a name, so the target stays empty and no node
    // is marked.
    if (!last.starts_with('#')) target.name = last;
    return target;
}

std::string NodeDumpHtml(const std::string& dumpText, const DumpTarget& target, int& marked) {
    nlohmann::json dump;
    std::string error;
    // Reset before parsing, so the caller also gets a valid count when the dump cannot be read.
    marked = 0;
    if (!jsonread::Parse(dumpText, dump, error) || !dump.is_object())
        return "<p class=\"note\">The node dump cannot be read" +
               (error.empty() ? std::string() : ": " + EscapeMarkup(error)) + "</p>";
    std::string out = "<ul class=\"tree\">";
    NodeHtml(dump, target, 0, out, marked);
    return out + "</ul>";
}

}  // namespace desktop
