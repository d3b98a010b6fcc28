#pragma once
// RunnerOptions: the command line of `tolvex test`, the suite runner.
#include <string>
#include <vector>

namespace desktop {

struct RunnerOptions {
    std::vector<std::string> paths;        // flow files and folders, as given
    int jobs = 0;                          // flows at once; 0: the number of cores
    std::vector<std::string> tags;         // run only flows with one of these
    std::vector<std::string> excludeTags;  // and none of these
    std::string junitFile;
    std::string htmlFolder;       // DIR/index.html, its pictures beside it in DIR/files/
    std::string htmlPage;         // one self-contained page
    std::string outFolder;        // the flows' artefacts; default: the HTML folder, or "out/flows"
    std::string dataFile;         // the development server's data; default: the demo data
    std::string server;           // IP:PORT of a server to use instead of starting one per flow
    double flowTimeout = 600;     // a flow still running then is stopped and fails
    bool virtualClock = true;     // the applications run on the virtual clock (--clock virtual)
    std::string recordName;       // each flow recorded into its folder under this name; empty: none
    bool recordFailures = false;  // keep the recordings of failed flows only
    std::string size;             // WxH of every application's screen; empty: its default
    bool updateBaselines = false;  // every expect-screenshot writes its baseline
    bool stepScreenshots = false;  // a screenshot after every step that changed the screen
    int shard = 1, shards = 1;     // run the K-th of N parts of the suite
    std::string durations;         // a durations.json that balances the parts
    bool check = false;            // check every flow and exit, running none
    std::string assets;            // the application's assets; empty: the launcher's
    std::string callSeconds;       // every application's --call-seconds; empty: its default
    bool callFails = false;        // every application's dialer refuses its calls
};

// The recordings' name when --record-failures comes without --record.
inline constexpr const char* kDefaultRecordName = "recording.webp";

enum class RunnerOptionsOutcome { kRun, kHelp, kError };

extern const char* const kRunnerUsage;

RunnerOptionsOutcome ParseRunnerOptions(const std::vector<std::string>& args,
                                        RunnerOptions& options, std::string& error);

}  // namespace desktop
