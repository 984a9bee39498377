// The line a run plays: the route's sections, beacons and stations merged with the scenario's
// own [[signal]], [[beacon]] and [[station]] tables, and where and when a route run starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "route/route_model.h"
#include "scenario/scenario.h"

namespace tovrin::sim {

// A signalling section of the run. A [[signal]] becomes a section whose aspect is given by
// the scenario instead of computed from the sections ahead.
struct TrackSection {
    double position = 0.0;
    route::SectionKind kind = route::SectionKind::IndexBased;
    std::vector<int> aspects;  // value-based: ascending
    bool invisible = false;
    bool permissive = false;
    int heldBy = -1;  // index into Track::stations of the station whose departure holds it
    // A [[signal]]: its aspect and timed changes; aspects above stays empty.
    std::optional<int> givenAspect;
    std::vector<AspectChange> changes;
    std::string origin;  // "implicit", "route" or "signal"
    int line = 0;        // the line of the route command or of the [[signal]]
};

// A beacon of the run. A route beacon takes signal and distance from its section when it is
// passed; a [[beacon]] carries the fields written in the scenario.
struct TrackBeacon {
    double position = 0.0;
    int type = 0;
    int data = 0;  // the optional field
    bool fromRoute = false;
    int section = route::kFirstRedAhead;  // route beacons: index into Track::sections
    int signal = 0;                       // [[beacon]]s: the written fields
    float distance = 0.0f;
    bool hostAdded = false;
    std::string origin;  // the command that made it, or "beacon" for a [[beacon]]
    int line = 0;
};

// A station of the run. A route station has the host's stop point (chosen by the train's
// length), asymmetric tolerances and times; a [[station]] a symmetric tolerance and a window.
struct TrackStation {
    std::string name;
    bool fromRoute = false;
    double stopPoint = 0.0;
    double backward = 2.0;  // m the front may stand short of the stop point
    double forward = 2.0;   // and past it
    // Where a stand counts as a stop here, and beyond which moving on passes the station.
    double windowFrom = 0.0;
    double windowTo = 0.0;
    double dwellS = 20.0;
    std::optional<std::int64_t> arrivalMs;    // time of day
    std::optional<std::int64_t> departureMs;  // time of day
    bool playerStops = true;
    bool opensDoors = true;
    bool closesDoors = true;  // terminal, change-ends and jump stations never close them
    std::optional<bool> expectStop;
    // Route stations: where the host takes the train to be at the station, and its hold.
    double start = 0.0;
    double end = 0.0;
    route::StationKind kind = route::StationKind::Normal;
    double holdLead = 15.0;
    int routeIndex = -1;  // index into RouteModel::stations, or -1 for a [[station]]
    int line = 0;
};

struct Track {
    std::vector<TrackSection> sections;  // [0] the implicit one; [1..] ascending by position
    std::vector<TrackBeacon> beacons;    // ascending by position, route first at one point
    std::vector<TrackStation> stations;  // ascending by stop point
    double carLength = 20.0;
    int cars = 1;
};

// The route's lines merged with the scenario's tables (the scenario's alone without a route).
Track buildTrack(const Scenario& scenario);

// Where and when a run over a route starts.
struct RouteRunStart {
    int station = -1;       // index into Track::stations, or -1 for a start at a location
    double position = 0.0;  // the front
    double timeS = 0.0;     // the clock at the set-up, seconds since midnight
    // The clock at which the train becomes present and the first frame runs.
    double presenceS = 0.0;
    int initializeMode = 1;
};

// none without a route; throws ScenarioError when the route has nowhere to start. A start
// the host moves off a buffer stop moves the first station's stop point with it, as the host
// does.
std::optional<RouteRunStart> planRouteRun(const Scenario& scenario, Track& track);

}  // namespace tovrin::sim
