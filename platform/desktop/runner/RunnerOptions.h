#pragma once
// RunnerOptions: the command line of `tolvex test`, the suite runner.
#include <string>
#include <vector>

namespace desktop {

struct RunnerOptions {
    std::vector<std::string> vtPaths;        // flow files and folders, as given
    int nJobs = 0;                           // flows at once; 0: the number of cores
    std::vector<std::string> vtTags;         // run only flows with one of these
    std::vector<std::string> vtExcludeTags;  // and none of these
    std::string strJUnitFile;
    std::string strHtmlFolder;  // DIR/index.html, its pictures beside it in DIR/files/
    std::string strHtmlPage;    // one self-contained page
    std::string strOutFolder;   // the flows' artefacts; default: the HTML folder, or "out/flows"
    std::string strDataFile;    // the development server's data; default: the demo data
    std::string strServer;      // IP:PORT of a server to use instead of starting one per flow
    double fFlowTimeout = 600;  // a flow still running then is stopped and fails
    bool bVirtualClock = true;  // the applications run on the virtual clock (--clock virtual)
    std::string strRecordName;  // each flow recorded into its folder under this name; empty: none
    bool bRecordFailures = false;   // keep the recordings of failed flows only
    std::string strSize;            // WxH of every application's screen; empty: its default
    bool bUpdateBaselines = false;  // every expect-screenshot writes its baseline
    bool bStepScreenshots = false;  // a screenshot after every step that changed the screen
    int nShard = 1, nShards = 1;    // run the K-th of N parts of the suite
    std::string strDurations;       // a durations.json that balances the parts
};

// The recordings' name when --record-failures comes without --record.
inline constexpr const char* kDefaultRecordName = "recording.webp";

enum class RunnerOptionsOutcome { kRun, kHelp, kError };

extern const char* const kRunnerUsage;

RunnerOptionsOutcome ParseRunnerOptions(const std::vector<std::string>& args,
                                        RunnerOptions& options, std::string& error);

}  // namespace desktop
