#pragma once
// FlowSuite: the flows a run takes: .tvs files named on the command line or found in the
// folders named there (in name order, leaving out sub-flows, whose names begin with "_"),
// with the tags of their first line ("# tags: a, b"), each parsed before anything runs.
#include <string>
#include <vector>

namespace desktop {

struct Flow {
    std::string strPath;    // as found: the folder given joined with the file's name
    std::string strName;    // the file's name without ".tvs"
    std::string strFolder;  // the folder it lies in, as the report's class name
    std::string
        strId;  // its folder's name below --out: the name made plain, numbered when repeated
    std::vector<std::string> vtTags;
};

// Every flow under `paths`; on a missing path, a file that is no flow or a sub-flow named
// directly, `error` says which and the list is empty.
std::vector<Flow> CollectFlows(const std::vector<std::string>& paths, std::string& error);

// The tags of a flow's first line, or none.
std::vector<std::string> ReadTags(const std::string& text);

// The flows that carry one of `include` (all when it is empty) and none of `exclude`.
std::vector<Flow> FilterByTags(std::vector<Flow> flows, const std::vector<std::string>& include,
                               const std::vector<std::string>& exclude);

// Reads and parses each flow with its sub-flows; one line "FILE line N: error" per flow
// that fails. A flow that drives the development server is an error unless the run starts
// one per flow.
std::vector<std::string> CheckFlows(const std::vector<Flow>& flows, bool bServerPerFlow);

}  // namespace desktop
