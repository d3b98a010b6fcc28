/*
 * Turns a suite's results into a JSON file of seconds per flow path, and reads such a file back
 * into a map. Both functions rely on the same layout, format number 1 with a "flows" object, so a
 * change to one has to be made in the other.
 */
#include "platform/desktop/runner/Durations.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/json/JsonRead.h"
#include "util/ReplaceFile.h"

namespace desktop {

bool WriteDurations(const SuiteResult& suite, const std::string& outFolder, std::string& error) {
    nlohmann::json flows = nlohmann::json::object();
    // The path is the key, so of two results with the same path the later time is kept.
    for (const FlowOutcome& outcome : suite.flows)
        flows[outcome.flow.path] = outcome.result.seconds;
    const nlohmann::json out = {{"format", 1}, {"flows", flows}};
    return ReplaceFile((std::filesystem::path(outFolder) / kDurationsFile).string(),
                       out.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n",
                       error);
}

bool ReadDurations(const std::string& file, FlowDurations& durations, std::string& error) {
    nlohmann::json in;
    if (!jsonread::ParseFile(file, in, error)) {
        error = file + ": " + error;
        return false;
    }
    const auto flows = in.is_object() ? in.find("flows") : in.end();
    // The object test comes first because value() throws on any other kind of JSON.
    if (!in.is_object() || in.value("format", 0) != 1 || flows == in.end() || !flows->is_object()) {
        error = file + ": not a durations file (format 1 with a \"flows\" object)";
        return false;
    }
    for (const auto& [path, seconds] : flows->items()) {
        if (!seconds.is_number() || seconds.get<double>() < 0) {
            error = file + ": the time of " + path + " is no number of seconds";
            return false;
        }
        // Entries go straight into the caller's map: a path already there is overwritten, and when
        // a later entry is refused the earlier ones stay.
        durations[path] = seconds.get<double>();
    }
    return true;
}

}  // namespace desktop
