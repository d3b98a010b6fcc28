/*
 * Reads flow steps from JSON and writes them back under the same keys. Reading is lenient: each
 * field is looked up on its own, and one that is missing or of the wrong type falls back to a
 * default instead of failing the step. Writing leaves out the optional fields that carry nothing,
 * and the reader turns their absence back into the same empty values.
 */
#include "platform/desktop/runner/StepJson.h"

#include <algorithm>

namespace desktop {

namespace {

std::vector<std::array<int, 4>> Boxes(const nlohmann::json& object) {
    std::vector<std::array<int, 4>> boxes;
    const auto it = object.find("masks");
    if (it == object.end() || !it->is_array()) return boxes;
    for (const auto& box : *it) {
        // A box counts only as exactly four integers; any other entry is dropped by itself, so
        // [[1,2,3,4],[5,6]] still gives one box.
        if (!box.is_array() || box.size() != 4 ||
            !std::all_of(box.begin(), box.end(),
                         [](const auto& v) { return v.is_number_integer(); }))
            continue;
        boxes.push_back(
            {box[0].get<int>(), box[1].get<int>(), box[2].get<int>(), box[3].get<int>()});
    }
    return boxes;
}

}  // namespace

std::string JsonText(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

std::optional<double> JsonNumber(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

FlowStep StepFromJson(const nlohmann::json& step) {
    FlowStep out;
    if (!step.is_object()) return out;
    out.strFile = JsonText(step, "file");
    // The number arrives as a double and the cast drops a fraction: 12.7 becomes 12.
    out.nLine = static_cast<int>(JsonNumber(step, "line").value_or(0));
    out.strCommand = JsonText(step, "command");
    out.fStart = JsonNumber(step, "start").value_or(0);
    out.fSeconds = JsonNumber(step, "seconds").value_or(0);
    // Only the exact text "failed" marks a failure; a missing or unknown status reads as passed.
    out.bPassed = JsonText(step, "status") != "failed";
    out.strScreenshot = JsonText(step, "screenshot");
    out.strDump = JsonText(step, "dump");
    out.strBaseline = JsonText(step, "baseline");
    const auto updated = step.find("updated");
    out.bUpdated = updated != step.end() && updated->is_boolean() && updated->get<bool>();
    // Kept optional, unlike start and seconds, so that an absent value stays distinct from a
    // measured 0.
    out.fShare = JsonNumber(step, "share");
    out.fTolerance = JsonNumber(step, "tolerance");
    out.vtMasks = Boxes(step);
    out.strActual = JsonText(step, "actual");
    out.strExpected = JsonText(step, "expected");
    out.strDiff = JsonText(step, "diff");
    return out;
}

nlohmann::json StepToJson(const FlowStep& step,
                          const std::function<std::string(const std::string&)>& relative) {
    nlohmann::json out = {
        {"file", step.strFile},       {"line", step.nLine},
        {"command", step.strCommand}, {"start", step.fStart},
        {"seconds", step.fSeconds},   {"status", step.bPassed ? "passed" : "failed"}};
    const std::pair<const char*, const std::string*> files[] = {
        {"screenshot", &step.strScreenshot}, {"dump", &step.strDump},
        {"baseline", &step.strBaseline},     {"actual", &step.strActual},
        {"expected", &step.strExpected},     {"diff", &step.strDiff},
    };
    // An empty path gets no key and is never handed to `relative`.
    for (const auto& [name, value] : files)
        if (!value->empty()) out[name] = relative(*value);
    if (step.fShare) out["share"] = *step.fShare;
    if (step.fTolerance) out["tolerance"] = *step.fTolerance;
    // The first push_back turns the null made by out["masks"] into an array, so a step without
    // masks gets no such key.
    for (const auto& box : step.vtMasks) out["masks"].push_back(box);
    if (step.bUpdated) out["updated"] = true;
    return out;
}

}  // namespace desktop
