// Beacons of a scenario that the plug-in will ignore where they stand (docs/beacons.md), found
// before the run so that the author hears of them without reading the trace.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "scenario/scenario.h"

namespace tovrin::sim {

struct BeaconWarning {
    int line = 0;  // the beacon's line in the scenario file
    double location = 0.0;
    int type = 0;
    std::string message;
};

// The beacons that can have no effect, by their line in the file:
// - a type the plug-in does not read;
// - type 4 whose position (optional div 100) lies ahead of the beacon: dropped;
// - type 200 whose stop point is never taken, or taken at a door closing less than 5 m
//   before it (or past it), where the TASC ignores it; every [[station]] ahead of the start is
//   taken as a stop whose doors close with the front at its stop point, and the run's start
//   as a door closing too (the doors close there, or at the origin station, before the train
//   moves);
// - type 54 or 55 at the start location, delivered before the plug-in has been told any
//   speed (the train passes those at a station's stop point still moving, or leaving).
std::vector<BeaconWarning> beaconWarnings(const Scenario& scenario);

// Prints each warning to err as "tovrin-sim: warning: FILE:LINE: message"; returns how many.
std::size_t warnAboutBeacons(const Scenario& scenario, std::FILE* err);

}  // namespace tovrin::sim
