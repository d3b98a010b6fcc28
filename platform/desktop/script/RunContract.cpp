/*
 * Converts a step record to a line of JSON and back, and builds and reads the texts by which a
 * runner finds the server it started. Writing and reading share kTextFields for the optional
 * texts; the other fields are spelled out on both sides, so a change to one side needs its match
 * on the other. Reading is lenient about single fields but refuses a line that is not an object.
 * The server is given a listening address without a fixed port, and AnnouncedServerPort later
 * picks the real one out of its output.
 */
#include "platform/desktop/script/RunContract.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "control/ServerAnnouncement.h"

namespace desktop {

namespace {

using Json = nlohmann::json;

// Ties a JSON key to the member of StepRecord that holds it, so one loop can serve all such
// fields.
struct TextField {
    const char* name;
    std::string StepRecord::*field;
};

// A text field added here is both written and read without further code.
constexpr TextField kTextFields[] = {
    {"message", &StepRecord::message}, {"screenshot", &StepRecord::screenshot},
    {"dump", &StepRecord::dump},       {"baseline", &StepRecord::baseline},
    {"actual", &StepRecord::actual},   {"expected", &StepRecord::expected},
    {"diff", &StepRecord::diff},
};

}  // namespace

Json StepRecordJson(const StepRecord& step) {
    Json line = {
        {"file", step.file},       {"line", step.line},
        {"command", step.command}, {"start", step.start},
        {"seconds", step.seconds}, {"status", step.passed ? "passed" : "failed"},
    };
    for (const TextField& field : kTextFields)
        if (!(step.*field.field).empty()) line[field.name] = step.*field.field;
    if (step.share) line["share"] = *step.share;
    if (step.tolerance) line["tolerance"] = *step.tolerance;
    // The key appears with the first box, so a step without masks has no "masks" at all.
    for (const auto& box : step.masks) line["masks"].push_back(box);
    if (step.updated) line["updated"] = true;
    return line;
}

StepRecord StepRecordFromJson(const Json& line) {
    StepRecord step;
    if (!line.is_object()) return step;
    // Looks keys up with find, because operator[] on a const object must not be used for a key
    // that is absent.
    const auto textOf = [&line](const char* name) {
        const auto it = line.find(name);
        return it != line.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto numberOf = [&line](const char* name) -> std::optional<double> {
        const auto it = line.find(name);
        if (it == line.end() || !it->is_number()) return std::nullopt;
        return it->get<double>();
    };
    step.file = textOf("file");
    step.command = textOf("command");
    if (const auto it = line.find("line"); it != line.end() && it->is_number_integer())
        step.line = it->get<int>();
    step.start = numberOf("start").value_or(0);
    step.seconds = numberOf("seconds").value_or(0);
    // Anything but "failed" counts as passed, a missing status included, which agrees with the
    // record's default.
    step.passed = textOf("status") != "failed";
    for (const TextField& field : kTextFields) step.*field.field = textOf(field.name);
    step.share = numberOf("share");
    step.tolerance = numberOf("tolerance");
    if (const auto it = line.find("masks"); it != line.end() && it->is_array()) {
        for (const auto& box : *it) {
            // A malformed box is skipped by itself and the others are kept. The type check comes
            // first because get<int> throws on a value that is not a number.
            if (!box.is_array() || box.size() != 4 ||
                !std::all_of(box.begin(), box.end(),
                             [](const auto& v) { return v.is_number_integer(); }))
                continue;
            step.masks.push_back(
                {box[0].get<int>(), box[1].get<int>(), box[2].get<int>(), box[3].get<int>()});
        }
    }
    if (const auto it = line.find("updated"); it != line.end() && it->is_boolean())
        step.updated = it->get<bool>();
    return step;
}

std::string StepRecordLine(const StepRecord& step) {
    // Bytes that are not UTF-8 (a script's own text) are replaced, never a throw.
    return StepRecordJson(step).dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool ReadStepRecord(const std::string& text, StepRecord& step) {
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object, so the
    // next test catches it as well. `step` is then left untouched.
    const Json line = Json::parse(text, nullptr, false);
    if (!line.is_object()) return false;
    step = StepRecordFromJson(line);
    return true;
}

std::string ServerHost() {
    return kServerLoopback;
}

std::string ServerListenAddress() {
    // Port 0 asks the system to pick a free port.
    return std::string(kServerLoopback) + ":0";
}

int AnnouncedServerPort(const std::string& text) {
    const std::string announce = std::string(kServerListeningPrefix) + kServerLoopback + ":";
    const size_t at = text.find(announce);
    if (at == std::string::npos) return 0;
    const size_t digits = at + announce.size();
    const size_t end = text.find('\n', digits);
    // Without the line's end the digits may be incomplete: "54" could be the start of "54321".
    // Returning 0 tells the caller to look again later.
    if (end == std::string::npos) return 0;
    int port = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + digits, text.data() + end, port);
    return ec == std::errc() && ptr == text.data() + end && port > 0 && port <= 65535 ? port : 0;
}

}  // namespace desktop
