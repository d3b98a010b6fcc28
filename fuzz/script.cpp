// The automation script parser on any bytes: commands or one error with its line, never a
// crash. Every command keeps the line it came from, in order, and a parsed node path has
// no empty step.
#include "platform/desktop/script/Script.h"

#include <string_view>

#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const desktop::Script script = desktop::ParseScript(text);
    FuzzCheck(script.Ok() == script.strError.empty(), "an error comes with its text");
    int lines = 1;
    for (char c : text) lines += c == '\n';
    FuzzCheck(script.nErrorLine >= 0 && script.nErrorLine <= lines, "the error line exists");
    int previous = 0;
    for (const desktop::ScriptCommand& command : script.vtCommands) {
        FuzzCheck(command.nLine > previous && command.nLine <= lines, "commands in line order");
        FuzzCheck(!script.Ok() ? command.nLine < script.nErrorLine : true,
                  "nothing parsed past the error");
        FuzzCheck(!command.strSource.empty(), "a command keeps its source line");
        for (const desktop::NodePathStep& step : command.path.vtSteps)
            FuzzCheck(step.bTag || !step.strName.empty(), "a name step has a name");
        previous = command.nLine;
    }
    return 0;
}
