#pragma once
// StepReport: DIR/steps.jsonl, one JSON object a line for every command run: "file",
// "line", "command" as written, "start" and "seconds" (wall clock from the script's
// start), "status" ("passed" or "failed"), and the files the command wrote or read:
// "screenshot" and "dump"; for expect-screenshot "baseline", "share" (of the pixels that
// differ), "actual", "expected" and "diff" for a mismatch, "updated" when it wrote its
// baseline. Each line is flushed as it is written, so a report of a run that
// died still holds the steps it made.
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/desktop/script/Script.h"

namespace desktop {

class StepReport {
public:
    // Makes DIR and starts an empty steps.jsonl; false with the reason.
    bool Open(const std::string& dir, std::string& error);
    bool IsOpen() const { return m_out.is_open(); }

    // `files`: an object of the fields the command adds ("screenshot", "baseline", ...).
    void Add(const ScriptCommand& command, double start, double seconds, bool passed,
             const nlohmann::json& files);

private:
    std::ofstream m_out;
};

}  // namespace desktop
