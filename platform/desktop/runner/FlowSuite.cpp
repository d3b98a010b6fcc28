#include "platform/desktop/runner/FlowSuite.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>

#include "platform/desktop/runner/Durations.h"
#include "platform/desktop/runner/FileText.h"
#include "platform/desktop/runner/ReportFiles.h"
#include "platform/desktop/runner/ResultsFile.h"
#include "util/Utf8.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTagsPrefix = "# tags:";

bool IsFlowFile(const fs::path& path) {
    return path.extension() == ".tvs";
}

bool IsSubFlow(const fs::path& path) {
    return path.filename().string().starts_with('_');
}

// The report's class name: the flow's folder from the working folder, the suite's root
// ("flows", "flows/e2e"); the folder's own name when it is the working folder itself or
// lies outside it, never ".".
std::string ClassName(const fs::path& path) {
    std::error_code ec;
    const fs::path folder = fs::absolute(path, ec).parent_path().lexically_normal();
    const fs::path relative = folder.lexically_relative(fs::current_path(ec));
    if (!relative.empty() && relative != "." && *relative.begin() != "..") return relative.string();
    const std::string name = folder.filename().string();
    return name.empty() ? folder.string() : name;
}

Flow MakeFlow(const fs::path& path) {
    Flow flow;
    flow.path = path.string();
    flow.name = path.stem().string();
    flow.folder = ClassName(path);
    flow.tags = ReadTags(FileText(flow.path));
    return flow;
}

// A folder name for a flow's file name: its letters, digits, "-", "_", "." and non-ASCII
// characters, anything else (and every leading dot) as "_", so it is never ".", "..",
// empty, hidden or a path.
std::string PlainName(const std::string& name) {
    std::string plain = ToValidUtf8(name);
    for (char& c : plain) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && !std::isalnum(byte) && c != '-' && c != '_' && c != '.') c = '_';
    }
    for (char& c : plain) {
        if (c != '.') break;
        c = '_';
    }
    return plain.empty() ? "flow" : plain;
}

// Each flow's id: its plain name, or when another flow has that name too (or the reports
// have it beside the flows' folders: the HTML page and its pictures, the results), the
// name with the first "-N" (from 2) that no flow of the suite has, so every id is unique
// in any order.
void AssignIds(std::vector<Flow>& flows) {
    const std::set<std::string> reports = {"index.html", kReportFilesFolder, kResultsFile,
                                           kDurationsFile};
    std::set<std::string> taken = reports;
    for (Flow& flow : flows) taken.insert(flow.id = PlainName(flow.name));
    std::set<std::string> seen = reports;
    for (Flow& flow : flows) {
        if (seen.insert(flow.id).second) continue;
        std::string id;
        for (int n = 2; taken.contains(id = flow.id + "-" + std::to_string(n));) ++n;
        taken.insert(id);
        flow.id = std::move(id);
    }
}

}  // namespace

std::vector<std::string> ReadTags(const std::string& text) {
    std::vector<std::string> tags;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos) continue;
        if (line[start] != '#') break;  // the leading comments end at the first command
        std::string lower = line.substr(start, kTagsPrefix.size());
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower != kTagsPrefix) continue;
        std::istringstream list(line.substr(start + kTagsPrefix.size()));
        for (std::string tag; std::getline(list, tag, ',');) {
            const size_t a = tag.find_first_not_of(" \t\r");
            const size_t b = tag.find_last_not_of(" \t\r");
            if (a != std::string::npos) tags.push_back(tag.substr(a, b - a + 1));
        }
    }
    return tags;
}

std::vector<Flow> CollectFlows(const std::vector<std::string>& paths, std::string& error) {
    std::vector<Flow> flows;
    for (const std::string& given : paths) {
        std::error_code ec;
        const fs::path path(given);
        const auto status = fs::status(path, ec);
        if (ec || !fs::exists(status)) {
            error = given + ": no such file or folder";
            return {};
        }
        if (fs::is_directory(status)) {
            std::vector<fs::path> found;
            for (const auto& entry : fs::directory_iterator(path, ec))
                if (entry.is_regular_file() && IsFlowFile(entry.path()) && !IsSubFlow(entry.path()))
                    found.push_back(entry.path());
            if (ec) {
                error = given + ": " + ec.message();
                return {};
            }
            std::sort(found.begin(), found.end());
            for (const auto& file : found) flows.push_back(MakeFlow(file));
        } else if (!fs::is_regular_file(status) || !IsFlowFile(path)) {
            error = given + ": not a flow (a .tvs file or a folder of them)";
            return {};
        } else if (IsSubFlow(path)) {
            error = given + ": a sub-flow, run only through `run` from another flow";
            return {};
        } else {
            flows.push_back(MakeFlow(path));
        }
    }
    AssignIds(flows);
    return flows;
}

std::vector<Flow> FilterByTags(std::vector<Flow> flows, const std::vector<std::string>& include,
                               const std::vector<std::string>& exclude) {
    // Tags match in any case: "# Tags: Smoke" is run by --tags smoke.
    const auto same = [](const std::string& a, const std::string& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) ==
                   std::tolower(static_cast<unsigned char>(y));
        });
    };
    const auto hasAny = [&](const Flow& flow, const std::vector<std::string>& tags) {
        return std::any_of(flow.tags.begin(), flow.tags.end(), [&](const std::string& tag) {
            return std::any_of(tags.begin(), tags.end(),
                               [&](const std::string& want) { return same(tag, want); });
        });
    };
    std::erase_if(flows, [&](const Flow& flow) {
        return (!include.empty() && !hasAny(flow, include)) || hasAny(flow, exclude);
    });
    return flows;
}

}  // namespace desktop
