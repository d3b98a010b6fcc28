#include "platform/desktop/script/ScriptVariables.h"

#include <cstdlib>

namespace desktop {

bool ExpandVariables(const std::string& text, const ScriptVariables* variables, std::string& out,
                     std::string& unset) {
    out.clear();
    size_t at = 0;
    while (true) {
        const size_t open = text.find("${", at);
        const size_t close = open == std::string::npos ? open : text.find('}', open + 2);
        if (close == std::string::npos) break;
        out.append(text, at, open - at);
        const std::string name = text.substr(open + 2, close - open - 2);
        const auto own = variables ? variables->find(name) : ScriptVariables::const_iterator();
        if (variables && own != variables->end()) {
            out += own->second;
        } else if (const char* value = std::getenv(name.c_str())) {
            out += value;
        } else {
            unset = name;
            return false;
        }
        at = close + 1;
    }
    out.append(text, at, std::string::npos);
    return true;
}

}  // namespace desktop
