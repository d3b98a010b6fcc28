#pragma once
// FlowRun: one flow in a fresh application process with a fresh data folder, against a
// development server of its own (started from the data file on a free loopback port, its
// control channel in a private folder, stopped after the flow) or the one the run names.
#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/runner/FlowSuite.h"

namespace desktop {

// What every flow of a run shares.
struct FlowSetting {
    std::string strApp;              // the application's launcher
    std::string strServerProgram;    // the development server
    std::string strDataFile;         // its data
    std::string strServer;           // IP:PORT of a running server instead; empty: one per flow
    std::vector<std::string> vtEnv;  // NAME=VALUE for the application (development settings)
    std::vector<std::string> vtAppOptions;  // given to every application (--size, ...)
    std::string strOutFolder;               // each flow's artefacts in a folder of its id below it
    double fTimeout = 600;
    std::string strRecordName;     // each flow recorded as this file of its folder; empty: none
    bool bRecordFailures = false;  // and the recordings of flows that passed deleted
    // The number of the signal that interrupts the run, 0 until one comes; none: never.
    const std::atomic<int>* pStopSignal = nullptr;

    int StopSignal() const { return pStopSignal ? pStopSignal->load() : 0; }
};

// One command as the application reported it ("steps.jsonl" of the flow's folder).
struct FlowStep {
    std::string strFile;
    int nLine = 0;
    std::string strCommand;
    double fStart = 0;
    double fSeconds = 0;
    bool bPassed = true;
    std::string strScreenshot;  // a file of the flow's folder, or empty
    std::string strDump;
    // expect-screenshot: its baseline, whether it was written, the share of pixels that
    // differed and the share that may, the masks (x, y, width, height in pixels), and for a
    // mismatch the pictures beside the report.
    std::string strBaseline;
    bool bUpdated = false;
    std::optional<double> fShare, fTolerance;
    std::vector<std::array<int, 4>> vtMasks;
    std::string strActual, strExpected, strDiff;
};

struct FlowResult {
    // kInterrupted: the run was stopped by a signal while the flow ran, or before it began.
    enum class Status { kPassed, kFailed, kError, kInterrupted };
    Status eStatus = Status::kError;
    double fSeconds = 0;
    std::string strMessage;    // for a failure: what the application said about it
    std::string strLog;        // the application's output
    std::string strServerLog;  // the development server's, when the flow had one
    std::string strArtefacts;  // the flow's folder
    std::vector<FlowStep> vtSteps;
    std::string strFailureShot;  // the screenshot and dump taken at the failure, if any
    std::string strFailureDump;
    std::string strRecording;  // the flow's recording (--record), if one was made and kept
    std::vector<std::string> vtRecordings;  // every recording in the flow's folder, in name order
};

FlowResult RunFlow(const Flow& flow, const FlowSetting& setting);

}  // namespace desktop
