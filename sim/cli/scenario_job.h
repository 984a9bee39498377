// One scenario of a call, from its file to its verdict: read it, warn before the run, open
// its outputs, run it against the plug-in and check its expectations.
#pragma once

#include <cstdio>
#include <string>

#include "run/simulation.h"
#include "verdict/outcome.h"

namespace tovrin::sim {

struct JobOptions {
    std::string pluginPath;
    std::string tracePath;          // empty: no trace
    std::string reportPath;         // empty: no report
    std::string debugLogPath;       // empty: the plug-in's debug.log goes with its folder
    bool allowLargeOutput = false;  // no size limit on the trace and the report
    // Where warnings and the message that stops the job go, as they arise.
    std::FILE* diagnostics = stderr;
    RunProgress* progress = nullptr;  // published while the run goes on
};

struct JobResult {
    ScenarioOutcome outcome;
    // The summary and the expectations (empty when the scenario did not run).
    std::string summary;
    std::string expectations;        // all of them
    std::string failedExpectations;  // only those that failed
};

JobResult runScenarioJob(const std::string& scenarioPath, const JobOptions& options);

}  // namespace tovrin::sim
