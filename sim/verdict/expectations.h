// A scenario's expectations checked against its run: each passed or failed, with what the run
// measured. The stop at every station is expected unless the scenario says otherwise.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/run_result.h"
#include "run/simulation.h"
#include "scenario/scenario.h"

namespace tovrin::sim {

struct ExpectationResult {
    std::string kind;         // as written in the scenario ("stop" for the stations' default)
    int line = 0;             // of its [[expect]]; 0 for the stations' default
    std::string description;  // what was expected
    bool passed = false;
    std::string measured;         // what the run showed
    std::optional<double> value;  // the measured number, where there is one
};

// Adds to the options what the scenario's expectations need measured during the run.
void requestMeasurements(const Scenario& scenario, SimOptions& options);

// The stations' default stops first, in the order of the line, then the [[expect]] tables in
// file order. The run must have been made with the options requestMeasurements filled.
std::vector<ExpectationResult> checkExpectations(const Scenario& scenario, const RunResult& result);

std::size_t failedCount(const std::vector<ExpectationResult>& results);

// Where an expectation comes from: "line 12" for an [[expect]] table, "every station" for the
// stations' default stops, "the whole line" for the default of a route run.
std::string expectationSource(const ExpectationResult& result);

// "Expectations: 3 passed, 1 failed" and one line each (only the failed ones if failedOnly);
// empty when there are none.
std::string expectationText(const std::vector<ExpectationResult>& results, bool failedOnly);

}  // namespace tovrin::sim
