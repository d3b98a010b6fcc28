#include "platform/desktop/script/RunContract.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <string_view>

#include "devserver/ServerAnnouncement.h"

namespace desktop {

namespace {

using Json = nlohmann::json;

struct TextField {
    const char* szName;
    std::string StepRecord::*pField;
};

constexpr TextField kTextFields[] = {
    {"message", &StepRecord::strMessage}, {"screenshot", &StepRecord::strScreenshot},
    {"dump", &StepRecord::strDump},       {"baseline", &StepRecord::strBaseline},
    {"actual", &StepRecord::strActual},   {"expected", &StepRecord::strExpected},
    {"diff", &StepRecord::strDiff},
};

}  // namespace

std::string StepRecordLine(const StepRecord& step) {
    Json line = {
        {"file", step.strFile},       {"line", step.nLine},
        {"command", step.strCommand}, {"start", step.fStart},
        {"seconds", step.fSeconds},   {"status", step.bPassed ? "passed" : "failed"},
    };
    for (const TextField& field : kTextFields)
        if (!(step.*field.pField).empty()) line[field.szName] = step.*field.pField;
    if (step.fShare) line["share"] = *step.fShare;
    if (step.bUpdated) line["updated"] = true;
    // Bytes that are not UTF-8 (a script's own text) are replaced, never a throw.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool ReadStepRecord(const std::string& text, StepRecord& step) {
    const Json line = Json::parse(text, nullptr, false);
    if (!line.is_object()) return false;
    const auto textOf = [&line](const char* name) {
        const auto it = line.find(name);
        return it != line.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto numberOf = [&line](const char* name) {
        const auto it = line.find(name);
        return it != line.end() && it->is_number() ? it->get<double>() : 0.0;
    };
    step = {};
    step.strFile = textOf("file");
    step.strCommand = textOf("command");
    if (const auto it = line.find("line"); it != line.end() && it->is_number_integer())
        step.nLine = it->get<int>();
    step.fStart = numberOf("start");
    step.fSeconds = numberOf("seconds");
    step.bPassed = textOf("status") != "failed";
    for (const TextField& field : kTextFields) step.*field.pField = textOf(field.szName);
    if (const auto it = line.find("share"); it != line.end() && it->is_number())
        step.fShare = it->get<double>();
    if (const auto it = line.find("updated"); it != line.end() && it->is_boolean())
        step.bUpdated = it->get<bool>();
    return true;
}

std::string ServerListenAddress() {
    return std::string(kServerLoopback) + ":0";
}

int AnnouncedServerPort(const std::string& text) {
    const std::string announce = std::string(kServerListeningPrefix) + kServerLoopback + ":";
    const size_t at = text.find(announce);
    if (at == std::string::npos) return 0;
    const size_t digits = at + announce.size();
    const size_t end = text.find('\n', digits);
    if (end == std::string::npos) return 0;
    int port = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + digits, text.data() + end, port);
    return ec == std::errc() && ptr == text.data() + end && port > 0 && port <= 65535 ? port : 0;
}

}  // namespace desktop
