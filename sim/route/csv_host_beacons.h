// The beacons the host adds to a CSV or RW route by itself: the packed copies of temporary
// speed patterns, the ATC zone marks around ATC stations, and (optionally) rain.
#pragma once

#include <vector>

#include "route/route_model.h"

namespace tovrin::route::csv {

// A temporary speed pattern (its km/h as sent), which the host also packs into a beacon at
// the route's start.
struct PatternMark {
    double position = 0.0;
    int kmh = 0;
};

struct RainMark {
    double position = 0.0;
    int intensity = 0;
};

// The start of the block a position falls in; a position within 0.1 % of a block before a
// boundary falls in the next block, as in the host.
double blockStart(double position, double blockLength);

// The host's packing of a speed and a position into one beacon datum (unsigned 32 bits).
int packSpeedAndPosition(long long kmh, double position);

// Type -16777213 at the route's first block, one per temporary pattern.
void addPatternCopies(RouteModel& model, const std::vector<PatternMark>& patterns,
                      double routeStart);

// Type -16777215 at the starts and ends of stations while ATC zones open and close, and
// -16777214 at the route's first block for each limit inside a zone. Only when some station
// asks for ATC; station starts and ends must be set.
void addAtcZoneBeacons(RouteModel& model, double routeStart);

// Type 21 at each block start where the rain intensity changes. Off unless asked for: the
// host revision studied builds these and drops them before a plug-in sees them, and whether
// other revisions deliver them is not known.
void addRainBeacons(RouteModel& model, const std::vector<RainMark>& rain);

}  // namespace tovrin::route::csv
