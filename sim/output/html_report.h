// The self-contained HTML report of a run: charts as inline SVG and the event table.
#pragma once

#include <string>

#include "run/run_result.h"

namespace tovrin::sim {

std::string htmlReport(const RunResult& result);

}  // namespace tovrin::sim
