// One scenario of a call, from its file to its verdict: read it, warn before the run, open
// its outputs, run it against the plug-in and check its expectations.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "run/simulation.h"
#include "scenario/scenario.h"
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

// The same for a scenario made by load from the path (a scenario file, or a route file run
// whole); load throws ScenarioError for what it refuses.
JobResult runJob(const std::string& scenarioPath, const JobOptions& options,
                 const std::function<Scenario(const std::string&)>& load);

}  // namespace tovrin::sim
