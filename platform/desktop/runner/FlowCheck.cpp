#include "platform/desktop/runner/FlowCheck.h"

#include <cstdlib>
#include <sstream>

#include "platform/desktop/script/NodeCheck.h"
#include "platform/desktop/script/ScriptLoader.h"

namespace desktop {

std::vector<std::string> CheckSuite(const std::vector<Flow>& flows, bool serverPerFlow,
                                    engine::Node* layout) {
    // Each flow's own server will have a control channel; the loader only asks that one
    // is named when a flow drives it.
    if (serverPerFlow) setenv(kControlSocketVariable, "the flow's own server", 1);
    std::vector<std::string> faults;
    for (const Flow& flow : flows) {
        Script script;
        std::string error;
        if (!LoadScript(flow.path, script, error)) {
            std::istringstream lines(error);
            for (std::string line; std::getline(lines, line);) faults.push_back(line);
        }
        if (!layout) continue;
        for (std::string& fault : CheckNodesAhead(script, *layout))
            faults.push_back(std::move(fault));
    }
    if (serverPerFlow) unsetenv(kControlSocketVariable);
    return faults;
}

}  // namespace desktop
