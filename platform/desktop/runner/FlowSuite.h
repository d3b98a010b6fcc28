#pragma once
// FlowSuite: the flows a run takes: .tvs files named on the command line or found in the
// folders named there (in name order, leaving out sub-flows, whose names begin with "_"),
// with the tags of the comments that open them ("# Tags: a, b" on any of those lines,
// the word in any case).
#include <string>
#include <vector>

namespace desktop {

struct Flow {
    std::string path;    // as found: the folder given joined with the file's name
    std::string name;    // the file's name without ".tvs"
    std::string folder;  // the folder it lies in, as the report's class name
    std::string id;  // its folder's name below --out: the name made plain, numbered when repeated
    std::vector<std::string> tags;
};

// Every flow under `paths`; on a missing path, a file that is no flow or a sub-flow named
// directly, `error` says which and the list is empty.
std::vector<Flow> CollectFlows(const std::vector<std::string>& paths, std::string& error);

// The tags of the comment lines that open a flow (before its first command), or none.
std::vector<std::string> ReadTags(const std::string& text);

// The flows that carry one of `include` (all when it is empty) and none of `exclude`.
std::vector<Flow> FilterByTags(std::vector<Flow> flows, const std::vector<std::string>& include,
                               const std::vector<std::string>& exclude);

}  // namespace desktop
