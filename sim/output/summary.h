// The summary of a run printed on standard output (and at the top of the report).
#pragma once

#include <string>

#include "run/run_result.h"

namespace tovrin::sim {

std::string summaryText(const RunResult& result);

// "notch 4", or "the emergency notch" above the service notches.
std::string brakeNotchText(int notch, int brakeNotches);

}  // namespace tovrin::sim
