// JSON of a call's scenarios for CI systems and scripts: each scenario's status, its summary
// figures (stations, interventions, alarms, emergency brakes) and every expectation.
#pragma once

#include <string>
#include <vector>

#include "verdict/outcome.h"

namespace tovrin::sim {

std::string jsonReport(const std::vector<ScenarioOutcome>& outcomes, int status);

// A text as a JSON string, quotes included (UTF-8 passes through; control characters are
// escaped).
std::string jsonString(const std::string& text);

}  // namespace tovrin::sim
