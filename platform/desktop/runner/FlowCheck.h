#pragma once
// FlowCheck: every flow of a run checked before any starts: read and parsed with its
// sub-flows, its node paths resolved against the shipped layout, its server lines by the
// server's own grammar. Nothing is started for it.
#include <string>
#include <vector>

#include "platform/desktop/runner/FlowSuite.h"

namespace engine {
class Node;
}

namespace desktop {

// One "FILE line N: reason" per fault, every fault of every flow; none when all is well.
// A flow that drives the development server is a fault unless the run starts one per
// flow. `layout` may be null: the node paths are then left to their run.
std::vector<std::string> CheckSuite(const std::vector<Flow>& flows, bool serverPerFlow,
                                    engine::Node* layout);

}  // namespace desktop
