#pragma once
// DesktopOptions: the launcher's command line.
#include <string>
#include <vector>

#include "platform/desktop/script/ScreenSize.h"

namespace desktop {

struct DesktopOptions {
    bool bHeadless = false;
    std::string strScriptFile;  // empty: no script
    std::string strReportDir;   // the script's steps and failure artefacts; empty: none
    bool bCheck = false;        // parse the script and its sub-scripts, run nothing
    std::string strRecordFile;  // the whole run recorded as an animated WebP; empty: none
    std::string strFlowFile;    // what the user does written as a flow; empty: none
    int nWidth = 540;           // the window's first size, or the headless screen's
    int nHeight = 960;
    bool bShowDamage = false;       // the window outlines what each frame redrew
    bool bUpdateBaselines = false;  // expect-screenshot writes its baseline instead of comparing
    bool bStepScreenshots = false;  // a screenshot after every step that changed the screen
    double fCallSeconds = 3;        // how long the dialer keeps the application away
    bool bCallFails = false;        // the dialer refuses every call: the application stays
    bool bVerbose = false;          // diagnostic lines on standard error, not in the log file
    // The application's clock: virtual (jumps to what is due next) or the wall's; by default
    // virtual for a headless script, the wall's otherwise. The window is always the wall's.
    bool bVirtualClock = false;
    double fFlowTimeout = 0;  // a script still running after this much of the application's
                              // time fails; 0: no limit
};

enum class OptionsOutcome { kRun, kHelp, kVersion, kError };

// Parses the arguments after the program name; for kError `error` says why.
OptionsOutcome ParseDesktopOptions(const std::vector<std::string>& args, DesktopOptions& options,
                                   std::string& error);

extern const char* const kDesktopUsage;

}  // namespace desktop
