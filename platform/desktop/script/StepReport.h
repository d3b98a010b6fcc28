#pragma once
// StepReport: DIR/steps.jsonl, one JSON object a line for every command run: "file",
// "line", "command" as written, "start" and "seconds" (wall clock from the script's
// start), "status" ("passed" or "failed"), and the files the command wrote or read:
// "screenshot" and "dump"; for expect-screenshot "baseline", "share" (of the pixels that
// differ), "tolerance" (the share that may), "masks" (boxes of pixels, [x, y, width,
// height] from the top-left corner), "actual", "expected" and "diff" for a mismatch,
// "updated" when it wrote its baseline. Each line is flushed as it is written, so a report of a run
// that died still holds the steps it made.
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/baseline/Comparison.h"
#include "platform/desktop/script/Script.h"

namespace desktop {

// What a command wrote or read, for its line; empty fields are left out of it.
struct StepFiles {
    std::string strScreenshot, strDump;
    std::string strBaseline, strActual, strExpected, strDiff;
    std::optional<double> fShare, fTolerance;
    std::vector<baseline::MaskBox> vtMasks;
    bool bUpdated = false;
};

class StepReport {
public:
    // Makes DIR and starts an empty steps.jsonl; false with the reason.
    bool Open(const std::string& dir, std::string& error);
    bool IsOpen() const { return m_out.is_open(); }

    void Add(const ScriptCommand& command, double start, double seconds, bool passed,
             const StepFiles& files);

private:
    std::ofstream m_out;
};

}  // namespace desktop
