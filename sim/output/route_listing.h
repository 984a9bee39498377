// What a route file holds, as `tovrin-sim route --list` prints it: the start, the sections with
// their aspects, signals, beacons in the plug-in's words, stations, limits and diagnostics.
#pragma once

#include <string>
#include <vector>

#include "route/route_model.h"
#include "run/run_result.h"

namespace tovrin::sim {

// The listing of a route for a train of this many cars and this length (m), which decide the
// stop points and the start.
std::string routeListing(const route::RouteModel& route, int cars, double trainLength);

// A beacon of the route in the plug-in's words: what it reads in it and which section its
// signal and distance fields come from.
std::string routeBeaconText(const route::RouteModel& route, const route::Beacon& beacon);

// The route's speed limits as marks for the report's charts.
std::vector<RouteMark> routeLimitMarks(const route::RouteModel& route);

// Seconds since midnight as "10:00:30" (hours past 23 as they are, "25:10:00").
std::string routeTimeText(double seconds);

}  // namespace tovrin::sim
