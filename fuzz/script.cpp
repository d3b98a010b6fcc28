// The automation script parser on any bytes: commands or every fault with its line, never
// a crash. Every command keeps the line it came from and its row of the command table,
// and a parsed node path has no empty step.
#include "platform/desktop/script/Script.h"

#include <string_view>

#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const desktop::Script script = desktop::ParseScript(text);
    FuzzCheck(script.Ok() == script.error.empty(), "an error comes with its text");
    int lines = 1;
    for (char c : text) lines += c == '\n';
    FuzzCheck(script.errorLine >= 0 && script.errorLine <= lines, "the error line exists");
    for (const desktop::ScriptFault& fault : script.faults)
        FuzzCheck(fault.line >= 1 && fault.line <= lines, "every fault's line exists");
    for (const desktop::ScriptCommand& command : script.commands) {
        FuzzCheck(command.line >= 1 && command.line <= lines, "a command's line exists");
        FuzzCheck(command.row != nullptr, "a command has its row");
        FuzzCheck(!command.source.empty(), "a command keeps its source line");
        for (const desktop::NodePath* path : desktop::NodesOf(command.args))
            for (const desktop::NodePathStep& step : path->steps)
                FuzzCheck(step.byTag || !step.name.empty(), "a name step has a name");
    }
    return 0;
}
