#pragma once
// NodeDumpTree: a node dump (a script's dump, or failure.json) as a tree of HTML that opens
// and closes, a line a node (name, kind, tag, text, state); the nodes the failing command
// named are marked and opened, with everything above them.
#include <string>

namespace desktop {

// The node a failing command looked for: the last step of its node argument, a name or
// `text=TEXT`; empty for a command that names none.
struct DumpTarget {
    std::string name;
    std::string text;
    bool Empty() const { return name.empty() && text.empty(); }
};

DumpTarget TargetOfCommand(const std::string& command);

// The dump's HTML (a <ul class="tree">), or a note that it cannot be read; `marked` counts
// the nodes marked.
std::string NodeDumpHtml(const std::string& dumpText, const DumpTarget& target, int& marked);

}  // namespace desktop
