// Limits on the size of a trace and a report: a scenario that would write gigabytes by
// mistake (a long duration at a high frame rate) is refused unless the call allows it.
#pragma once

#include <cstdint>
#include <string>

#include "scenario/scenario.h"

namespace tovrin::sim {

// The option that lifts both limits.
inline constexpr const char* kAllowLargeOutputOption = "--allow-large-output";

// A trace of an hour at 60 frames per second is some 25 MB: a gigabyte is two days of it.
inline constexpr std::uint64_t kTraceSizeLimit = 1'000'000'000;
// The report's charts keep a few thousand points a line however long the run, so that it
// stays under a few megabytes; only events and lamp changes by the thousand make it grow.
// Beyond this a browser struggles to open it.
inline constexpr std::uint64_t kReportSizeLimit = 100'000'000;

// The trace's size for the longest run the scenario allows (its duration; an earlier end is
// not known before the run): frames times a row of the usual width.
std::uint64_t traceSizeEstimate(const Scenario& scenario);

// Empty when a trace of the scenario stays within the limit; else the message that refuses
// it, with the estimate and the option. option names the trace ("--trace out.csv").
std::string traceSizeRefusal(const Scenario& scenario, const std::string& option);

// The same for a report of the given size, checked once it is built and before any of it
// is written.
std::string reportSizeRefusal(std::uint64_t bytes, const std::string& option);

}  // namespace tovrin::sim
