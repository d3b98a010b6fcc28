#pragma once
// FlowFolder: the folder of a flow's artefacts, OUT/ID (an id is a plain name, so it lies
// directly below OUT). The runner marks each one it makes with a file, ".tolvex-flow", and
// clears an existing one only when it bears that mark: a folder, file or link of that name
// that the runner did not make is never touched, and the run refuses to start.
#include <string>
#include <vector>

#include "platform/desktop/runner/FlowSuite.h"

namespace desktop {

// One line per flow whose folder below `out` is in the way ("PATH: ..."); empty when every
// one is free or was made by a run.
std::vector<std::string> FlowFoldersInTheWay(const std::vector<Flow>& flows,
                                             const std::string& out);

// Makes OUT/ID empty and marked, clearing a marked one first; false with `error` set.
bool MakeFlowFolder(const std::string& out, const std::string& id, std::string& error);

}  // namespace desktop
