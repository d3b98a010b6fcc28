#pragma once
// StepReport: DIR/steps.jsonl, one step record (RunContract) a line for every command
// run. Each line is flushed as it is written, so a report of a run that died still holds
// the steps it made.
#include <fstream>
#include <string>
#include <vector>

#include "platform/desktop/baseline/Comparison.h"
#include "platform/desktop/script/RunContract.h"

namespace desktop {

// What a command wrote or read, for its line; empty fields are left out of it.
struct StepFiles {
    std::string screenshot, dump;
    std::string baseline, actual, expected, diff;
    std::optional<double> share, tolerance;
    std::vector<baseline::MaskBox> masks;
    bool updated = false;
};

class StepReport {
public:
    // Makes DIR and starts an empty steps.jsonl; false with the reason.
    bool Open(const std::string& dir, std::string& error);
    bool IsOpen() const { return m_out.is_open(); }

    void Add(const StepRecord& step);

private:
    std::ofstream m_out;
};

}  // namespace desktop
