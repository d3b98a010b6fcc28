/*
 * Writes a run's steps as JSON lines, one object per command, into a file that is started afresh
 * when the report is opened. Adding a step before a successful open does nothing, so callers need
 * not ask whether a report is wanted. Fields a command has no value for are left out of its line
 * rather than written as empty or null.
 */
#include "platform/desktop/script/StepReport.h"

#include <filesystem>
#include <nlohmann/json.hpp>

namespace desktop {

bool StepReport::Open(const std::string& dir, std::string& error) {
    std::error_code problem;
    // The error code form does not throw. A failure here decides nothing by itself: whether the
    // file opens does, and this reason is then added to the message.
    std::filesystem::create_directories(dir, problem);
    const std::string file = (std::filesystem::path(dir) / "steps.jsonl").string();
    m_out.open(file, std::ios::trunc);
    if (m_out) return true;
    error = "cannot write " + file + (problem ? ": " + problem.message() : "");
    return false;
}

void StepReport::Add(const ScriptCommand& command, double start, double seconds, bool passed,
                     const StepFiles& files) {
    if (!m_out.is_open()) return;
    nlohmann::json step = {
        {"file", command.strFile},      {"line", command.nLine},
        {"command", command.strSource}, {"start", start},
        {"seconds", seconds},           {"status", passed ? "passed" : "failed"},
    };
    const std::pair<const char*, const std::string*> names[] = {
        {"screenshot", &files.strScreenshot}, {"dump", &files.strDump},
        {"baseline", &files.strBaseline},     {"actual", &files.strActual},
        {"expected", &files.strExpected},     {"diff", &files.strDiff},
    };
    for (const auto& [name, value] : names)
        if (!value->empty()) step[name] = *value;
    // Presence is tested, not the value, so a share of 0 is still written.
    if (files.fShare) step["share"] = *files.fShare;
    if (files.fTolerance) step["tolerance"] = *files.fTolerance;
    // The first push_back turns the missing entry into an array, so a step without masks has no
    // "masks" key. Each box becomes [x, y, width, height].
    for (const baseline::MaskBox& box : files.vtMasks)
        step["masks"].push_back({box.x, box.y, box.width, box.height});
    if (files.bUpdated) step["updated"] = true;
    // Bytes that are not UTF-8 (a script's own text) are replaced, never a throw.
    m_out << step.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    m_out.flush();
}

}  // namespace desktop
