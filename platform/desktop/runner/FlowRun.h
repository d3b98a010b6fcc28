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
#include "platform/desktop/script/RunContract.h"

namespace desktop {

// What every flow of a run shares.
struct FlowSetting {
    std::string app;               // the application's launcher
    std::string serverProgram;     // the development server
    std::string dataFile;          // its data
    std::string server;            // IP:PORT of a running server instead; empty: one per flow
    std::vector<std::string> env;  // NAME=VALUE for the application (development settings)
    std::vector<std::string> appOptions;  // given to every application (--size, ...)
    std::string outFolder;                // each flow's artefacts in a folder of its id below it
    double timeout = 600;
    std::string recordName;       // each flow recorded as this file of its folder; empty: none
    bool recordFailures = false;  // and the recordings of flows that passed deleted
    // The number of the signal that interrupts the run, 0 until one comes; none: never.
    const std::atomic<int>* stopSignal = nullptr;

    int StopSignal() const { return stopSignal ? stopSignal->load() : 0; }
};

// One command as the application reported it (steps.jsonl of the flow's folder).
using FlowStep = StepRecord;

struct FlowResult {
    // kInterrupted: the run was stopped by a signal while the flow ran, or before it began.
    enum class Status { kPassed, kFailed, kError, kInterrupted };
    Status status = Status::kError;
    double seconds = 0;
    std::string message;    // for a failure: what the application said about it
    std::string log;        // the application's output
    std::string serverLog;  // the development server's, when the flow had one
    std::string artefacts;  // the flow's folder
    std::vector<FlowStep> steps;
    std::string failureShot;  // the screenshot and dump taken at the failure, if any
    std::string failureDump;
    std::string recording;  // the flow's recording (--record), if one was made and kept
    std::vector<std::string> recordings;  // every recording in the flow's folder, in name order
};

FlowResult RunFlow(const Flow& flow, const FlowSetting& setting);

}  // namespace desktop
