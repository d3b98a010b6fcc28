#pragma once
// RunContract: what the suite runner and the application it starts for a flow agree on,
// in one place: the exit statuses, the names of the files a flow leaves in its folder,
// the step record of steps.jsonl (written by the application and read back by the
// runner through the same code), and where the development server listens.
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// The application's exit status after a script.
enum class ExitStatus : int {
    kPassed = 0,       // the script ended, or reached quit (also: nothing was asked)
    kFailed = 1,       // an expectation failed
    kScriptError = 2,  // a usage or script error
};

// The files of a flow's folder (the application's report folder).
inline constexpr const char* kStepsFile = "steps.jsonl";
inline constexpr const char* kFailureShotFile = "failure.png";
inline constexpr const char* kFailureDumpFile = "failure.json";
inline constexpr const char* kAppLogFile = "tolvex.log";
inline constexpr const char* kServerLogFile = "server.log";

// One command as it ran: a line of steps.jsonl. Empty texts are left out of the line.
struct StepRecord {
    std::string file;              // "file": the script file of the command
    int line = 0;                  // "line"
    std::string command;           // "command": as written
    double start = 0;              // "start": seconds from the script's start
    double seconds = 0;            // "seconds": how long it took
    bool passed = true;            // "status": "passed" or "failed"
    std::string message;           // "message": for a failed step, what failed, as printed
    std::string screenshot, dump;  // "screenshot", "dump": files it wrote
    // expect-screenshot: "baseline", "share" of the pixels that differ and "tolerance" (the
    // share that may), "masks" (boxes of pixels, [x, y, width, height] from the top-left
    // corner), "updated" when it wrote its baseline, and for a mismatch "actual",
    // "expected" and "diff".
    std::string baseline;
    std::optional<double> share, tolerance;
    std::vector<std::array<int, 4>> masks;
    bool updated = false;
    std::string actual, expected, diff;
};

// The record as its JSON object, and back (missing or mistyped fields keep their defaults).
nlohmann::json StepRecordJson(const StepRecord& step);
StepRecord StepRecordFromJson(const nlohmann::json& object);
// The record as one JSON line, without the line break; bytes that are not UTF-8 replaced.
std::string StepRecordLine(const StepRecord& step);
// A line back into its record; false for a line that is not a step's JSON object.
bool ReadStepRecord(const std::string& line, StepRecord& step);

// The development server a runner starts for a flow listens on loopback, on a free port
// that its first line announces.
std::string ServerHost();           // "127.0.0.1"
std::string ServerListenAddress();  // "127.0.0.1:0"
// The port that the server's output announces, or 0 before it has written the line whole.
int AnnouncedServerPort(const std::string& output);

}  // namespace desktop
