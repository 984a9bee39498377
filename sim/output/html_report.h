// The self-contained HTML report of a run: its expectations, charts as inline SVG and the
// event table.
#pragma once

#include <string>
#include <vector>

#include "run/run_result.h"
#include "verdict/expectations.h"

namespace tovrin::sim {

// The report of a run, with the scenario's checked expectations (none: no such section).
std::string htmlReport(const RunResult& result,
                       const std::vector<ExpectationResult>& expectations = {});

}  // namespace tovrin::sim
