#pragma once
// A step as the application writes it in steps.jsonl, to and from its JSON object; the
// runner reads the flow's steps with it and keeps them in results.json the same way.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/desktop/runner/FlowRun.h"

namespace desktop {

// A text or number field of a JSON object; empty (none) when missing or of another type.
std::string JsonText(const nlohmann::json& object, const char* name);
std::optional<double> JsonNumber(const nlohmann::json& object, const char* name);

// Missing or mistyped fields keep their defaults.
FlowStep StepFromJson(const nlohmann::json& step);
// `relative` turns each file's path into the form the file it goes into keeps.
nlohmann::json StepToJson(const FlowStep& step,
                          const std::function<std::string(const std::string&)>& relative);

}  // namespace desktop
