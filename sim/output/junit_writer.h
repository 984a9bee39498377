// JUnit XML of a call's scenarios for CI systems: one test suite per scenario, one test case
// per expectation, a failure carrying what the run measured.
#pragma once

#include <string>
#include <vector>

#include "verdict/outcome.h"

namespace tovrin::sim {

std::string junitXml(const std::vector<ScenarioOutcome>& outcomes);

}  // namespace tovrin::sim
