// What became of one scenario of a call: its exit status, its run and its checked
// expectations, or the message that stopped it. The JUnit and JSON outputs are written from it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/run_result.h"
#include "verdict/expectations.h"

namespace tovrin::sim {

// Exit statuses, of one scenario and of the whole call.
constexpr int kExitPassed = 0;
constexpr int kExitFailure = 1;   // the plug-in could not run, or an output not be written
constexpr int kExitBadInput = 2;  // a scenario (or the command line) with a mistake
constexpr int kExitExpectationsFailed = 3;

struct ScenarioOutcome {
    std::string path;
    std::string title;  // the scenario's title once read, else its path
    int status = kExitPassed;
    std::string error;  // why the scenario did not run (status 1 or 2)
    std::optional<RunResult> result;
    std::vector<ExpectationResult> expectations;
    double seconds = 0.0;  // wall-clock time of the job
};

// The status of a call of several scenarios: the one that says least was checked. A scenario
// that could not run at all (1) outweighs one that could not be read (2), which outweighs
// failed expectations (3).
inline int worstStatus(int a, int b) {
    auto rank = [](int s) {
        return s == kExitFailure              ? 3
               : s == kExitBadInput           ? 2
               : s == kExitExpectationsFailed ? 1
               : s == 0                       ? 0
                                              : 4;
    };
    return rank(a) >= rank(b) ? a : b;
}

}  // namespace tovrin::sim
