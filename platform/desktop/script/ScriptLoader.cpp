#include "platform/desktop/script/ScriptLoader.h"

#include <cstdlib>
#include <filesystem>

#include "platform/desktop/script/ScriptVariables.h"
#include "util/RegularFile.h"

namespace desktop {

const char* const kControlSocketVariable = "TOLVEX_DEVSERVER_CONTROL";

namespace {

namespace fs = std::filesystem;

// A flow of a hundred thousand lines is some 4 MiB; a larger file is no flow.
constexpr size_t kMaxScriptFileBytes = 16 * 1024 * 1024;

struct Loading {
    std::vector<ScriptCommand> vtCommands;
    std::vector<fs::path> vtOpen;  // the files being read, outermost first: a cycle's trace
    std::string strError;
};

std::string FileAndLine(const ScriptCommand& command) {
    return command.strCalledFrom + command.strFile + " line " + std::to_string(command.nLine);
}

// The script's text; false with the reason when it is not a regular file that reads.
// Opened without blocking, so a FIFO in its place is refused instead of waiting for a writer.
bool ReadFile(const fs::path& file, std::string& text, std::string& error) {
    const CReadResult read = ReadRegularFile(file.string(), kMaxScriptFileBytes, text);
    error = read.m_strReason;
    return static_cast<bool>(read);
}

// The variables a run hands its sub-script: the caller's, then its own NAME=VALUE, whose
// values may use the caller's.
bool RunVariables(const ScriptCommand& run, std::shared_ptr<const ScriptVariables>& out,
                  std::string& unset) {
    auto variables = std::make_shared<ScriptVariables>();
    if (run.pVariables) *variables = *run.pVariables;
    for (const auto& [name, value] : run.vtAssignments) {
        std::string expanded;
        if (!ExpandVariables(value, run.pVariables.get(), expanded, unset)) return false;
        (*variables)[name] = expanded;
    }
    out = std::move(variables);
    return true;
}

bool Load(const fs::path& file, const std::string& calledFrom,
          const std::shared_ptr<const ScriptVariables>& variables, Loading& loading) {
    std::string text, why;
    if (!ReadFile(file, text, why)) {
        loading.strError = calledFrom + file.string() + ": " + why;
        return false;
    }
    Script script = ParseScript(text);
    if (!script.Ok()) {
        loading.strError = calledFrom + file.string() + " line " +
                           std::to_string(script.nErrorLine) + ": " + script.strError;
        return false;
    }
    std::error_code ignored;
    loading.vtOpen.push_back(fs::weakly_canonical(file, ignored));
    for (ScriptCommand& command : script.vtCommands) {
        command.strFile = file.string();
        command.strCalledFrom = calledFrom;
        command.pVariables = variables;
        if (command.op != ScriptOp::kRun) {
            if (loading.vtCommands.size() >= kMaxScriptCommands) {
                loading.strError = FileAndLine(command) + ": more than 100000 commands in all";
                return false;
            }
            loading.vtCommands.push_back(std::move(command));
            continue;
        }
        const fs::path sub = (file.parent_path() / command.strText).lexically_normal();
        const fs::path canonical = fs::weakly_canonical(sub, ignored);
        for (const fs::path& open : loading.vtOpen) {
            if (open != canonical) continue;
            loading.strError = FileAndLine(command) + ": " + command.strSource + ": " +
                               sub.string() + " is already running (a cycle of run)";
            return false;
        }
        std::shared_ptr<const ScriptVariables> own;
        std::string unset;
        if (!RunVariables(command, own, unset)) {
            loading.strError = FileAndLine(command) + ": " + command.strSource + ": ${" + unset +
                               "} is not set in the environment";
            return false;
        }
        if (!Load(sub, FileAndLine(command) + ": " + command.strSource + ": ", own, loading))
            return false;
    }
    loading.vtOpen.pop_back();
    return true;
}

}  // namespace

bool LoadScript(const std::string& file, Script& script, std::string& error) {
    Loading loading;
    script = {};
    if (!Load(file, "", nullptr, loading)) {
        error = loading.strError;
        return false;
    }
    script.vtCommands = std::move(loading.vtCommands);
    script.strFile = file;
    const char* socket = std::getenv(kControlSocketVariable);
    script.strControlSocket = socket ? socket : "";
    for (const ScriptCommand& command : script.vtCommands) {
        if ((command.op != ScriptOp::kServer && command.op != ScriptOp::kExpectRequest) ||
            !script.strControlSocket.empty())
            continue;
        error = FileAndLine(command) + ": " + command.strSource +
                ": no development server to drive: " + kControlSocketVariable +
                " names its control socket (bin/tolvex test sets it for the server it starts; "
                "or start tolvex-devserver --control PATH and set it to PATH)";
        return false;
    }
    return true;
}

}  // namespace desktop
