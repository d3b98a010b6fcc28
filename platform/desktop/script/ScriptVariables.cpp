/*
 * Puts values in place of the ${NAME}s of a script text, either to run a command or to show its
 * line in a failure. Both functions share one scanner, which hands over each name with the plain
 * text before it and tells where the last name ended, so the caller copies the rest itself.
 * Expanding asks the run's variables first and then the environment; showing does not consult the
 * environment at all.
 */
#include "platform/desktop/script/ScriptVariables.h"

#include <cstdlib>
#include <functional>

namespace desktop {

namespace {

// Calls `each` with every NAME of ${NAME} in `text` and the text before it; false when
// `each` says stop. `tail` is where the last ${NAME} ended.
bool ForEachVariable(const std::string& text,
                     const std::function<bool(size_t at, size_t open, const std::string&)>& each,
                     size_t& tail) {
    // In "a${B}c", open is 1 and close is 4, the name is "B", and tail becomes 5, which leaves "c"
    // to the caller.
    size_t at = 0;
    while (true) {
        const size_t open = text.find("${", at);
        const size_t close = open == std::string::npos ? open : text.find('}', open + 2);
        // A "${" with no "}" after it ends the scan and stays in the text as written.
        if (close == std::string::npos) break;
        if (!each(at, open, text.substr(open + 2, close - open - 2))) return false;
        at = close + 1;
    }
    tail = at;
    return true;
}

}  // namespace

bool ExpandVariables(const std::string& text, const ScriptVariables* variables, std::string& out,
                     std::string& unset) {
    // Cleared before text is read, so out must not be the same string as text. After a failure it
    // holds what was expanded before the unset name.
    out.clear();
    size_t tail = 0;
    const bool all = ForEachVariable(
        text,
        [&](size_t at, size_t open, const std::string& name) {
            out.append(text, at, open - at);
            const auto own = variables ? variables->find(name) : ScriptVariables::const_iterator();
            if (variables && own != variables->end()) {
                // The value is copied as it is: a ${NAME} inside it is not expanded again.
                out += own->second;
            } else if (const char* value = std::getenv(name.c_str())) {
                // A variable that is set but empty counts as set and adds nothing.
                out += value;
            } else {
                unset = name;
                return false;
            }
            return true;
        },
        tail);
    if (all) out.append(text, tail, std::string::npos);
    return all;
}

std::string ShownWithVariables(const std::string& text, const ScriptVariables* variables) {
    std::string shown, names;
    size_t tail = 0;
    ForEachVariable(
        text,
        [&](size_t at, size_t open, const std::string& name) {
            shown.append(text, at, open - at);
            const auto own = variables ? variables->find(name) : ScriptVariables::const_iterator();
            if (!variables || own == variables->end()) {
                shown += "${" + name + "}";
                return true;
            }
            shown += own->second;
            const std::string pair = "${" + name + "} = \"" + own->second + "\"";
            // A variable used twice is named once: with A as 1, "${A}-${A}" is shown as 1-1 (${A}
            // = "1").
            if (names.find(pair) == std::string::npos) names += (names.empty() ? "" : ", ") + pair;
            return true;
        },
        tail);
    shown.append(text, tail, std::string::npos);
    return names.empty() ? text : shown + " (" + names + ")";
}

}  // namespace desktop
