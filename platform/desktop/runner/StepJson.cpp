#include "platform/desktop/runner/StepJson.h"

namespace desktop {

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
    return StepRecordFromJson(step);
}

nlohmann::json StepToJson(const FlowStep& step,
                          const std::function<std::string(const std::string&)>& relative) {
    nlohmann::json out = StepRecordJson(step);
    for (const char* name : {"screenshot", "dump", "baseline", "actual", "expected", "diff"})
        if (out.contains(name)) out[name] = relative(out[name].get<std::string>());
    return out;
}

}  // namespace desktop
