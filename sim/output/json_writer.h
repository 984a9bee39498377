// JSON of a call's scenarios for CI systems and scripts: each scenario's status, its summary
// figures (stations, interventions, alarms, emergency brakes) and every expectation.
#pragma once

#include <string>
#include <vector>

#include "verdict/outcome.h"

namespace tovrin::sim {

std::string jsonReport(const std::vector<ScenarioOutcome>& outcomes, int status);

}  // namespace tovrin::sim
