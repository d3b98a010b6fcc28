#pragma once
// StepReport: DIR/steps.jsonl, one JSON object a line for every command run: "file",
// "line", "command" as written, "start" and "seconds" (wall clock from the script's
// start), "status" ("passed" or "failed"), and "screenshot" (and "dump") when the
// command wrote one. Each line is flushed as it is written, so a report of a run that
// died still holds the steps it made.
#include <fstream>
#include <string>

#include "platform/desktop/script/Script.h"

namespace desktop {

class StepReport {
public:
    // Makes DIR and starts an empty steps.jsonl; false with the reason.
    bool Open(const std::string& dir, std::string& error);
    bool IsOpen() const { return m_out.is_open(); }

    void Add(const ScriptCommand& command, double start, double seconds, bool passed,
             const std::string& screenshot, const std::string& dump);

private:
    std::ofstream m_out;
};

}  // namespace desktop
