// A call's scenarios run on several threads: their verdicts printed in the order given, a
// progress line while they run, the JUnit and JSON files written at the end.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/scenario_job.h"

namespace tovrin::sim {

struct BatchOptions {
    std::string pluginPath;
    // One scenario: the trace and report files. Several: folders, one file per scenario named
    // after it (<name>.csv, <name>.html).
    std::string tracePath;
    std::string reportPath;
    std::string debugLogPath;  // the plug-in's debug.log (several scenarios: a folder)
    bool allowLargeOutput = false;
    std::string junitPath;
    std::string jsonPath;
    bool quiet = false;
    unsigned jobs = 0;      // scenarios run at once; 0: one per core
    bool progress = false;  // a progress line on err (when it is a terminal)
    // What the paths given are, in the messages about an output that would replace one.
    std::string inputName = "the scenario";
};

// The scenarios named on the command line: a folder stands for its *.toml files, sorted by
// name. Sets *error (and returns nothing) for a folder without any.
std::vector<std::string> expandScenarioPaths(const std::vector<std::string>& given,
                                             std::string* error);

// One scenario's job, from its path to its verdict (runScenarioJob for scenario files).
using JobRunner = std::function<JobResult(const std::string& path, const JobOptions& options)>;

// Runs the scenarios and returns the call's exit status. One scenario prints its summary and
// its expectations; several print one verdict line each and a total.
int runBatch(const std::vector<std::string>& scenarios, const BatchOptions& options, std::FILE* out,
             std::FILE* err, const JobRunner& runner = runScenarioJob);

}  // namespace tovrin::sim
