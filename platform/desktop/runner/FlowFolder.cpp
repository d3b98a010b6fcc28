/*
 * Decides whether a flow's output folder may be cleared, and makes it afresh. Both public
 * functions rest on one test, InTheWay: the first only reports what it finds for a whole list of
 * flows, the second repeats it for one flow before it deletes anything. A mark file inside the
 * folder carries the permission from one run to the next.
 */
#include "platform/desktop/runner/FlowFolder.h"

#include <filesystem>

#include "util/ReplaceFile.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMark = ".tolvex-flow";

// Empty when `folder` is missing or a marked folder of a run; otherwise why it is not.
std::string InTheWay(const fs::path& folder) {
    std::error_code ec;
    // symlink_status looks at the link itself, so even a link to a marked folder is refused.
    const auto status = fs::symlink_status(folder, ec);
    if (ec || !fs::exists(status)) return "";
    if (fs::is_symlink(status)) return "a link, not a folder the runner made";
    if (!fs::is_directory(status)) return "a file, not a folder the runner made";
    if (!fs::is_regular_file(fs::symlink_status(folder / kMark, ec)))
        return std::string("a folder the runner did not make (no ") + kMark + " in it)";
    return "";
}

}  // namespace

std::vector<std::string> FlowFoldersInTheWay(const std::vector<Flow>& flows,
                                             const std::string& out) {
    std::vector<std::string> lines;
    for (const Flow& flow : flows) {
        const fs::path folder = fs::path(out) / flow.id;
        if (const std::string why = InTheWay(folder); !why.empty())
            lines.push_back(folder.string() + ": " + why +
                            "; move it away or choose another --out");
    }
    return lines;
}

bool MakeFlowFolder(const std::string& out, const std::string& id, std::string& error) {
    const fs::path folder = fs::path(out) / id;
    // Asked again right before the deletion, since the folder may have changed after
    // FlowFoldersInTheWay looked.
    if (const std::string why = InTheWay(folder); !why.empty()) {
        error = folder.string() + ": " + why;
        return false;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (!ec) fs::create_directories(folder, ec);
    if (ec) {
        error = folder.string() + ": " + ec.message();
        return false;
    }
    // remove_all took the old mark away with the rest; without a new one the next run would refuse
    // this folder.
    return ReplaceFile((folder / kMark).string(), "made by tolvex test\n", error);
}

}  // namespace desktop
