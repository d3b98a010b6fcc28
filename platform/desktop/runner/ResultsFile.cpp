/*
 * Saves the outcome of a suite as JSON and loads it again. Writing goes from WriteResults through
 * FlowJson, which shortens the paths inside the output folder; reading goes from ReadResults
 * through FlowFromJson, which makes them full again and loads the log texts from disk. The two
 * directions mirror each other by hand, so a key, path or status changed in one must be changed in
 * the other. Both work from the output folder as an absolute, normalized base.
 */
#include "platform/desktop/runner/ResultsFile.h"

#include <filesystem>

#include "platform/desktop/runner/FileText.h"
#include "platform/desktop/runner/StepJson.h"
#include "platform/json/JsonRead.h"
#include "util/ReplaceFile.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

// WriteResults stamps this number and ReadResults refuses any other, so a change that existing
// readers would misread needs a new one.
constexpr int kFormat = 1;

// A file below `base` by its path from there; any other as it stands.
std::string RelativeTo(const fs::path& base, const std::string& file) {
    if (file.empty()) return file;
    // Purely lexical: no disk access, and links are not followed. With base /o, /o/login/a.png
    // becomes login/a.png, while /src/b.png would become ../src/b.png and is kept whole. The
    // result is empty when `file` is relative and the base absolute, and then the text also stays.
    // The test compares the first path component, so a folder named "..a" inside the base still
    // counts as inside.
    const fs::path relative = fs::path(file).lexically_relative(base);
    return relative.empty() || *relative.begin() == ".." ? file : relative.string();
}

std::string Resolved(const fs::path& base, const std::string& file) {
    // An empty text means no file and must stay empty; joined to the base it would name the base
    // folder itself.
    if (file.empty() || fs::path(file).is_absolute()) return file;
    return (base / file).lexically_normal().string();
}

void PutText(nlohmann::json& object, const char* name, const std::string& value) {
    if (!value.empty()) object[name] = value;
}

nlohmann::json FlowJson(const FlowOutcome& outcome, const fs::path& base) {
    // Bound by position: this line depends on FlowOutcome having exactly these three members in
    // this order.
    const auto& [flow, result, order] = outcome;
    const auto relative = [&](const std::string& file) { return RelativeTo(base, file); };
    nlohmann::json out = {{"path", flow.path},
                          {"name", flow.name},
                          {"classname", flow.folder},
                          {"id", flow.id},
                          {"tags", flow.tags},
                          {"order", order},
                          {"status", StatusName(result.status)},
                          {"seconds", result.seconds}};
    PutText(out, "message", result.message);
    const fs::path folder(result.artefacts);
    PutText(out, "folder", relative(result.artefacts));
    // Only the path is stored, not the text in result.log; FlowFromJson reads the text back from
    // that file.
    PutText(out, "log", relative((folder / "tolvex.log").string()));
    if (!result.serverLog.empty())
        PutText(out, "serverLog", relative((folder / "server.log").string()));
    PutText(out, "failureShot", relative(result.failureShot));
    PutText(out, "failureDump", relative(result.failureDump));
    PutText(out, "recording", relative(result.recording));
    out["recordings"] = nlohmann::json::array();
    for (const std::string& file : result.recordings) out["recordings"].push_back(relative(file));
    out["steps"] = nlohmann::json::array();
    for (const FlowStep& step : result.steps) {
        // A step's own files are relative to the flow's folder, where the application ran.
        FlowStep placed = step;
        // The file is first placed in the flow's folder, then made relative to the base. With base
        // /o and folder /o/login, "a.png" becomes /o/login/a.png, for which `relative` gives
        // login/a.png. Without the first step it would be resolved against the wrong folder when
        // read back.
        for (std::string* file : {&placed.screenshot, &placed.dump})
            if (!file->empty()) *file = Resolved(folder, *file);
        out["steps"].push_back(StepToJson(placed, relative));
    }
    return out;
}

// Insists on a "path" and a known status. Tags, order, seconds, recordings and steps of another
// JSON type are skipped, leaving the field as it was. `error` gets only the reason, since
// ReadResults puts the file name before it; after a false the outcome is half filled and
// ReadResults drops it.
bool FlowFromJson(const nlohmann::json& in, const fs::path& base, FlowOutcome& outcome,
                  std::string& error) {
    if (!in.is_object() || !in.contains("path") || !in["path"].is_string()) {
        error = "a flow without its \"path\"";
        return false;
    }
    Flow& flow = outcome.flow;
    FlowResult& result = outcome.result;
    flow.path = JsonText(in, "path");
    flow.name = JsonText(in, "name");
    flow.folder = JsonText(in, "classname");
    flow.id = JsonText(in, "id");
    if (const auto tags = in.find("tags"); tags != in.end() && tags->is_array())
        for (const auto& tag : *tags)
            if (tag.is_string()) flow.tags.push_back(tag.get<std::string>());
    if (const auto order = in.find("order"); order != in.end() && order->is_number_integer())
        outcome.order = order->get<int>();
    const std::string status = JsonText(in, "status");
    if (status == "passed")
        result.status = FlowResult::Status::kPassed;
    else if (status == "failed")
        result.status = FlowResult::Status::kFailed;
    else if (status == "error")
        result.status = FlowResult::Status::kError;
    else if (status == "interrupted")
        result.status = FlowResult::Status::kInterrupted;
    else {
        // An unknown status fails the whole file, so a flow is never counted under a guessed
        // result.
        error =
            flow.path + ": status \"" + status + "\" is none of passed, failed, error, interrupted";
        return false;
    }
    if (const auto seconds = in.find("seconds"); seconds != in.end() && seconds->is_number())
        result.seconds = seconds->get<double>();
    result.message = JsonText(in, "message");
    result.artefacts = Resolved(base, JsonText(in, "folder"));
    if (const std::string log = JsonText(in, "log"); !log.empty())
        result.log = FileText(Resolved(base, log));
    if (const std::string log = JsonText(in, "serverLog"); !log.empty())
        result.serverLog = FileText(Resolved(base, log));
    result.failureShot = Resolved(base, JsonText(in, "failureShot"));
    result.failureDump = Resolved(base, JsonText(in, "failureDump"));
    result.recording = Resolved(base, JsonText(in, "recording"));
    if (const auto files = in.find("recordings"); files != in.end() && files->is_array())
        for (const auto& file : *files)
            if (file.is_string())
                result.recordings.push_back(Resolved(base, file.get<std::string>()));
    if (const auto steps = in.find("steps"); steps != in.end() && steps->is_array()) {
        for (const auto& line : *steps) {
            FlowStep step = StepFromJson(line);
            // Paths from the file are relative to the base, not to the flow's folder, because
            // FlowJson already moved screenshot and dump there.
            for (std::string* file : {&step.screenshot, &step.dump, &step.baseline, &step.actual,
                                      &step.expected, &step.diff})
                *file = Resolved(base, *file);
            result.steps.push_back(std::move(step));
        }
    }
    return true;
}

}  // namespace

// FlowFromJson compares against these same words, so a new status needs a case in both. The return
// after the switch covers a value outside the enumerators.
const char* StatusName(FlowResult::Status status) {
    switch (status) {
        case FlowResult::Status::kPassed:
            return "passed";
        case FlowResult::Status::kFailed:
            return "failed";
        case FlowResult::Status::kError:
            return "error";
        case FlowResult::Status::kInterrupted:
            return "interrupted";
    }
    return "error";
}

bool WriteResults(const SuiteResult& suite, const std::string& outFolder, std::string& error) {
    // Made absolute because lexically_relative gives nothing for an absolute file against a
    // relative base.
    const fs::path base = fs::absolute(outFolder).lexically_normal();
    nlohmann::json out = {{"format", kFormat},
                          {"started", suite.started},
                          {"seconds", suite.seconds},
                          {"flows", nlohmann::json::array()}};
    for (const FlowOutcome& outcome : suite.flows) out["flows"].push_back(FlowJson(outcome, base));
    // A flow's texts may hold bytes that are not UTF-8 (a server's reply): replaced.
    return ReplaceFile((base / kResultsFile).string(),
                       out.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n",
                       error);
}

bool ReadResults(const std::string& outFolder, SuiteResult& suite, std::string& error) {
    const fs::path base = fs::absolute(outFolder).lexically_normal();
    const fs::path file = base / kResultsFile;
    nlohmann::json in;
    // `why` may be `error` itself, as in fail(error): the new text is complete before it is
    // assigned.
    const auto fail = [&](const std::string& why) {
        error = (fs::path(outFolder) / kResultsFile).string() + ": " + why;
        return false;
    };
    if (!jsonread::ParseFile(file, in, error)) return fail(error);
    // contains comes before the lookup because operator[] on a non-const object would insert a
    // missing key as null.
    if (!in.is_object() || !in.contains("format") || in["format"] != kFormat)
        return fail("not a results file of format " + std::to_string(kFormat));
    suite.started = JsonText(in, "started");
    if (const auto seconds = in.find("seconds"); seconds != in.end() && seconds->is_number())
        suite.seconds = seconds->get<double>();
    const auto flows = in.find("flows");
    if (flows == in.end() || !flows->is_array()) return fail("no \"flows\" list");
    // Flows are appended to whatever the suite already holds. When one is faulty, those read
    // before it stay in the suite, so its content is incomplete after a false.
    for (const auto& flow : *flows) {
        FlowOutcome outcome;
        if (!FlowFromJson(flow, base, outcome, error)) return fail(error);
        suite.flows.push_back(std::move(outcome));
    }
    return true;
}

}  // namespace desktop
