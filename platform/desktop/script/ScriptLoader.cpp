#include "platform/desktop/script/ScriptLoader.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "platform/desktop/script/CommandTable.h"
#include "platform/desktop/script/ScriptVariables.h"
#include "util/RegularFile.h"

namespace desktop {

const char* const kControlSocketVariable = "TOLVEX_DEVSERVER_CONTROL";

namespace {

namespace fs = std::filesystem;

// A flow of a hundred thousand lines is some 4 MiB; a larger file is no flow.
constexpr size_t kMaxScriptFileBytes = 16 * 1024 * 1024;

struct Loading {
    std::vector<ScriptCommand> commands;
    std::vector<fs::path> open;         // the files being read, outermost first: a cycle's trace
    std::map<fs::path, Script> parsed;  // each file read and parsed once, however often run
    std::set<fs::path> reported;        // files whose faults are listed already
    std::vector<std::string> faults;
    size_t expanded = 0;  // commands and run lines so far, after repeat and run
    bool capped = false;
};

std::string FileAndLine(const ScriptCommand& command) {
    return command.calledFrom + command.file + " line " + std::to_string(command.line);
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
    if (run.variables) *variables = *run.variables;
    for (const auto& [name, value] : run.Args<RunArguments>().assignments) {
        std::string expanded;
        if (!ExpandVariables(value, run.variables.get(), expanded, unset)) return false;
        (*variables)[name] = expanded;
    }
    out = std::move(variables);
    return true;
}

// The run's variables with a command's own (its repeat ... as NAME rounds) over them.
std::shared_ptr<const ScriptVariables> Merged(const std::shared_ptr<const ScriptVariables>& run,
                                              const std::shared_ptr<const ScriptVariables>& own) {
    if (!own) return run;
    if (!run) return own;
    auto merged = std::make_shared<ScriptVariables>(*run);
    for (const auto& [name, value] : *own) (*merged)[name] = value;
    return merged;
}

// The file read and parsed; false after listing why it cannot be read.
bool ReadScript(const fs::path& file, const std::string& calledFrom, Loading& loading,
                Script& script) {
    std::string text, why;
    if (!ReadFile(file, text, why)) {
        loading.faults.push_back(calledFrom + file.string() + ": " + why);
        return false;
    }
    script = ParseScript(text);
    return true;
}

// A sub-flow's parsed script, read once however often it runs; null after listing why it
// cannot be read.
Script* Parsed(const fs::path& file, const fs::path& canonical, const std::string& calledFrom,
               Loading& loading) {
    if (const auto it = loading.parsed.find(canonical); it != loading.parsed.end())
        return &it->second;
    Script script;
    if (!ReadScript(file, calledFrom, loading, script)) return nullptr;
    return &loading.parsed.emplace(canonical, std::move(script)).first->second;
}

// A server line that uses ${NAME}, checked once the run's values are known (one whose
// values are not, an environment variable unset here, waits for its line).
void CheckExpandedServerLine(const ScriptCommand& command, Loading& loading) {
    const auto* server = std::get_if<ServerArguments>(&command.args);
    if (!server || server->line.find("${") == std::string::npos) return;
    std::string line, unset;
    if (!ExpandVariables(server->line, command.variables.get(), line, unset)) return;
    if (const std::string reason = CheckServerLine(line); !reason.empty())
        loading.faults.push_back(FileAndLine(command) + ": server " + reason +
                                 " (after ${}: " + line + ")");
}

void Load(const fs::path& file, const std::string& calledFrom,
          const std::shared_ptr<const ScriptVariables>& variables, Loading& loading) {
    std::error_code ignored;
    const fs::path canonical = fs::weakly_canonical(file, ignored);
    // The flow itself is read once: its commands are moved out, not copied from a cache
    // (a flow of a million lines would be held twice); its sub-flows may be run many times.
    Script flow;
    Script* script = nullptr;
    if (calledFrom.empty()) {
        if (!ReadScript(file, calledFrom, loading, flow)) return;
        script = &flow;
        loading.commands.reserve(std::min(flow.commands.size(), kMaxScriptCommands));
    } else {
        script = Parsed(file, canonical, calledFrom, loading);
    }
    if (!script) return;
    // A file's own faults are listed once; the sub-flows its good lines run are read all
    // the same, so that theirs are listed too.
    if (!script->Ok() && loading.reported.insert(canonical).second)
        for (const ScriptFault& fault : script->faults)
            loading.faults.push_back(calledFrom + file.string() + " line " +
                                     std::to_string(fault.line) + ": " + fault.reason);
    loading.open.push_back(canonical);
    for (ScriptCommand& parsed : script->commands) {
        ScriptCommand command = script == &flow ? std::move(parsed) : parsed;
        command.file = file.string();
        command.calledFrom = calledFrom;
        command.variables = Merged(variables, command.variables);
        if (++loading.expanded > kMaxScriptCommands) {
            loading.faults.push_back(FileAndLine(command) + ": more than " +
                                     std::to_string(kMaxScriptCommands) +
                                     " commands in all, after run and repeat");
            loading.capped = true;
            return;
        }
        const auto* run = std::get_if<RunArguments>(&command.args);
        if (!run) {
            CheckExpandedServerLine(command, loading);
            loading.commands.push_back(std::move(command));
            continue;
        }
        const fs::path sub = (file.parent_path() / run->file).lexically_normal();
        const fs::path subCanonical = fs::weakly_canonical(sub, ignored);
        if (std::find(loading.open.begin(), loading.open.end(), subCanonical) !=
            loading.open.end()) {
            loading.faults.push_back(FileAndLine(command) + ": " + command.source + ": " +
                                     sub.string() + " is already running (a cycle of run)");
            continue;
        }
        std::shared_ptr<const ScriptVariables> own;
        std::string unset;
        if (!RunVariables(command, own, unset)) {
            loading.faults.push_back(FileAndLine(command) + ": " + command.source + ": ${" + unset +
                                     "} is not set in the environment");
            continue;
        }
        Load(sub, FileAndLine(command) + ": " + command.source + ": ", own, loading);
        if (loading.capped) return;
    }
    loading.open.pop_back();
}

}  // namespace

bool LoadScript(const std::string& file, Script& script, std::string& error) {
    Loading loading;
    script = {};
    Load(file, "", nullptr, loading);
    const char* socket = std::getenv(kControlSocketVariable);
    script.controlSocket = socket ? socket : "";
    for (const ScriptCommand& command : loading.commands) {
        if (!command.row->drivesServer || !script.controlSocket.empty()) continue;
        loading.faults.push_back(
            FileAndLine(command) + ": " + command.source +
            ": no development server to drive: " + kControlSocketVariable +
            " names its control socket (bin/tolvex test sets it for the server it starts; "
            "or start tolvex-devserver --control PATH and set it to PATH)");
        break;
    }
    error.clear();
    for (const std::string& fault : loading.faults) error += (error.empty() ? "" : "\n") + fault;
    // Kept with faults too, so that a check can still look at the nodes of what parsed.
    script.commands = std::move(loading.commands);
    script.file = file;
    return error.empty();
}

}  // namespace desktop
