#pragma once
// DesktopOptions: the launcher's command line.
#include <string>
#include <vector>

#include "platform/desktop/script/ScreenSize.h"

namespace desktop {

struct DesktopOptions {
    bool headless = false;
    std::string scriptFile;  // empty: no script
    std::string reportDir;   // the script's steps and failure artefacts; empty: none
    bool check = false;      // parse the script and its sub-scripts, run nothing
    std::string recordFile;  // the whole run recorded as an animated WebP; empty: none
    std::string flowFile;    // what the user does written as a flow; empty: none
    int width = 540;         // the window's first size, or the headless screen's
    int height = 960;
    bool showDamage = false;       // the window outlines what each frame redrew
    bool updateBaselines = false;  // expect-screenshot writes its baseline instead of comparing
    bool stepScreenshots = false;  // a screenshot after every step that changed the screen
    double callSeconds = 3;        // how long the dialer keeps the application away
    bool callFails = false;        // the dialer refuses every call: the application stays
    bool verbose = false;          // diagnostic lines on standard error, not in the log file
    // The application's clock: virtual (jumps to what is due next) or the wall's; by default
    // virtual for a headless script, the wall's otherwise. The window is always the wall's.
    bool virtualClock = false;
    double flowTimeout = 0;  // a script still running after this much of the application's
                             // time fails; 0: no limit
};

enum class OptionsOutcome { kRun, kHelp, kVersion, kError };

// Parses the arguments after the program name; for kError `error` says why.
OptionsOutcome ParseDesktopOptions(const std::vector<std::string>& args, DesktopOptions& options,
                                   std::string& error);

extern const char* const kDesktopUsage;

}  // namespace desktop
