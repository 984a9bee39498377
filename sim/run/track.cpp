/*
 * Builds the Track for a run by merging the route model's stations, sections and beacons with the
 * scenario's own placements, each list ordered by position, and plans where and when a route run
 * starts. Stations are built first, since route sections' holds reach them through a
 * route-to-track index. Sections come next, since route beacons reach them the same way.
 * planRouteRun must get the Track that buildTrack made: it finds the starting station by
 * routeIndex and may move that station's stop point to the start.
 */
#include "run/track.h"

#include <algorithm>
#include <cmath>

namespace tovrin::sim {
namespace {

std::optional<std::int64_t> toMs(const std::optional<double>& seconds) {
    // An absent time stays absent; any other is rounded to the nearest millisecond.
    if (!seconds) return std::nullopt;
    return std::llround(*seconds * 1000.0);
}

TrackStation fromRouteStation(const route::Station& s, int cars, double blockLength) {
    TrackStation t;
    t.name = s.name;
    t.fromRoute = true;
    if (s.stops.empty()) {
        // A station without stop points is passed; its position stands in for one.
        t.stopPoint = s.position;
        // Because stops is empty, playerStops below is false, so such a station is only ever
        // reported as passed.
        t.backward = t.forward = 5.0;
    } else {
        const route::StopPoint& p = route::chooseStop(s, cars);
        t.stopPoint = p.position;
        t.backward = p.backward;
        t.forward = p.forward;
    }
    t.start = s.start;
    // The end reaches at least a block beyond the far side of the tolerance. For example, stop
    // 500, forward 3, block 50 and s.end 520 give an end of 553.
    t.end = std::max(s.end, t.stopPoint + t.forward + blockLength);
    // The window opens at the earlier of the station's start and the near side of the tolerance.
    t.windowFrom = std::min(s.start, t.stopPoint - t.backward);
    t.windowTo = t.end;
    t.dwellS = s.stopDuration;
    t.arrivalMs = toMs(s.arrival);
    t.departureMs = toMs(s.departure);
    t.playerStops = s.playerStops() && !s.stops.empty();
    t.opensDoors = s.doors != route::DoorSide::None;
    t.kind = s.kind;
    // Only Normal stations close their doors; the others keep them open once opened.
    t.closesDoors = s.kind == route::StationKind::Normal;
    t.holdLead = s.holdLead;
    t.line = s.place.line;
    return t;
}

TrackStation fromPlacement(const StationPlacement& p) {
    TrackStation t;
    t.name = p.name;
    t.stopPoint = p.location;
    // A placement's tolerance is the same on both sides, and its window is symmetric about the
    // location.
    t.backward = t.forward = p.tolerance;
    t.windowFrom = p.location - p.window;
    t.windowTo = p.location + p.window;
    t.start = t.windowFrom;
    t.end = t.windowTo;
    t.dwellS = p.dwellS;
    if (p.departureMs) t.departureMs = *p.departureMs;
    t.expectStop = p.expectStop;
    t.line = p.line;
    return t;
}

}  // namespace

Track buildTrack(const Scenario& sc) {
    Track track;
    track.carLength = sc.train.carLength;
    // A car count below 1 still counts as one car.
    track.cars = std::max(1, sc.train.cars);
    const route::RouteModel* rm = sc.route.get();

    // Stations first: the sections' holds refer to them.
    std::vector<int> stationIndex;  // route station -> track station
    {
        struct Entry {
            TrackStation station;
            int routeIndex;
        };
        std::vector<Entry> all;
        if (rm != nullptr) {
            for (std::size_t i = 0; i < rm->stations.size(); ++i) {
                all.push_back({fromRouteStation(rm->stations[i], sc.train.cars, rm->blockLength),
                               static_cast<int>(i)});
                all.back().station.routeIndex = static_cast<int>(i);
            }
        }
        for (const StationPlacement& p : sc.stations) all.push_back({fromPlacement(p), -1});
        // The sort is stable, so at equal stop points route stations keep their route order and
        // come before placements.
        std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
            return a.station.stopPoint < b.station.stopPoint;
        });
        // Route stations that do not reach the track through this map stay at -1.
        if (rm != nullptr) stationIndex.assign(rm->stations.size(), -1);
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].routeIndex >= 0)
                stationIndex[static_cast<std::size_t>(all[i].routeIndex)] = static_cast<int>(i);
            track.stations.push_back(std::move(all[i].station));
        }
    }

    // Sections: the implicit one, then the route's and the signals' in position order (the
    // route's first at one position).
    std::vector<int> sectionIndex;  // route section -> track section
    {
        TrackSection implicit;
        // Track section 0 is the implicit one and is never taken from the route or a signal.
        implicit.aspects = {0, 4};
        implicit.origin = "implicit";
        track.sections.push_back(implicit);
        std::vector<TrackSection> rest;
        std::vector<int> routeOf;  // per entry of rest: its route index, or -1
        if (rm != nullptr) {
            // Route section 0 is not copied. sectionIndex defaults to 0, so beacons referring to
            // it land on the implicit section.
            for (std::size_t i = 1; i < rm->sections.size(); ++i) {
                const route::Section& s = rm->sections[i];
                TrackSection t;
                t.position = s.position;
                t.kind = s.kind;
                t.aspects = s.aspects;
                // A section without aspects shows 0.
                if (t.aspects.empty()) t.aspects = {0};
                t.invisible = s.invisible;
                t.permissive = s.permissive;
                // A hold naming no known station keeps the section's default heldBy.
                if (s.heldBy >= 0 && static_cast<std::size_t>(s.heldBy) < stationIndex.size())
                    t.heldBy = stationIndex[static_cast<std::size_t>(s.heldBy)];
                t.origin = "route";
                t.line = s.place.line;
                rest.push_back(std::move(t));
                routeOf.push_back(static_cast<int>(i));
            }
        }
        for (const SignalPlacement& g : sc.signals) {
            TrackSection t;
            t.position = g.location;
            t.givenAspect = g.aspect;
            t.changes = g.changes;
            t.origin = "signal";
            t.line = g.line;
            rest.push_back(std::move(t));
            routeOf.push_back(-1);
        }
        std::vector<std::size_t> order(rest.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // The stable sort of indices keeps route sections ahead of signals at the same position
        // and keeps routeOf aligned with rest.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return rest[a].position < rest[b].position;
        });
        // Without a route the map has one entry and is never read, since only route beacons use
        // it.
        sectionIndex.assign(rm != nullptr ? rm->sections.size() : 1, 0);
        for (std::size_t k : order) {
            if (routeOf[k] >= 0)
                sectionIndex[static_cast<std::size_t>(routeOf[k])] =
                    static_cast<int>(track.sections.size());
            track.sections.push_back(std::move(rest[k]));
        }
    }

    if (rm != nullptr) {
        for (const route::Beacon& b : rm->beacons) {
            TrackBeacon t;
            t.position = b.position;
            t.type = b.type;
            t.data = b.data;
            t.fromRoute = true;
            // A beacon section outside the map becomes route::kFirstRedAhead.
            t.section = b.section >= 0 && static_cast<std::size_t>(b.section) < sectionIndex.size()
                            ? sectionIndex[static_cast<std::size_t>(b.section)]
                            : route::kFirstRedAhead;
            t.hostAdded = b.hostAdded;
            t.origin = b.origin;
            t.line = b.place.line;
            track.beacons.push_back(std::move(t));
        }
    }
    for (const BeaconPlacement& b : sc.beacons) {
        TrackBeacon t;
        t.position = b.location;
        t.type = b.type;
        t.data = b.optional;
        t.signal = b.signal;
        t.distance = b.distance;
        t.origin = "beacon";
        t.line = b.line;
        track.beacons.push_back(std::move(t));
    }
    // At equal positions the route's beacons stay ahead of the scenario's.
    std::stable_sort(
        track.beacons.begin(), track.beacons.end(),
        [](const TrackBeacon& a, const TrackBeacon& b) { return a.position < b.position; });
    return track;
}

std::optional<RouteRunStart> planRouteRun(const Scenario& sc, Track& track) {
    if (!sc.route) return std::nullopt;
    const route::RouteModel& rm = *sc.route;
    const int line = sc.routeSettings ? sc.routeSettings->line : 0;
    const int cars = sc.train.cars;
    const double trainLength = cars * sc.train.carLength;
    const std::optional<route::RouteStart> host = route::planStart(rm, cars, trainLength);

    RouteRunStart start;
    start.initializeMode = rm.initializeMode;
    const std::optional<int> from = sc.routeSettings ? sc.routeSettings->fromStation : std::nullopt;
    const std::optional<double> fromLocation =
        sc.routeSettings ? sc.routeSettings->fromLocation : std::nullopt;
    int routeStation = -1;
    if (from) {
        // An index outside the route's stations stops the scenario with an error.
        if (*from < 0 || static_cast<std::size_t>(*from) >= rm.stations.size())
            throw ScenarioError(sc.path, line, 0, "route.from",
                                "the route has no station " + std::to_string(*from));
        routeStation = *from;
        const route::Station& s = rm.stations[static_cast<std::size_t>(*from)];
        start.position = s.stops.empty() ? s.position : route::chooseStop(s, cars).position;
        // The time is the arrival, else the departure less the dwell, else the host's planned
        // time; if none applies, timeS keeps its default.
        if (s.arrival)
            start.timeS = *s.arrival;
        else if (s.departure)
            start.timeS = *s.departure - s.stopDuration;
        else if (host)
            start.timeS = host->time;
    } else if (fromLocation) {
        start.position = *fromLocation;
        // A start from a location names no station, so no station's stop point is moved below.
        start.timeS = host ? host->time : rm.startTime.value_or(0.0);
    } else {
        // Without a chosen station or location, the host's own plan is required.
        if (!host)
            throw ScenarioError(sc.path, line, 0, "route",
                                "the route has no station to start at; name a location to "
                                "start from");
        routeStation = host->station;
        start.position = host->position;
        start.timeS = host->time;
    }
    if (routeStation >= 0) {
        // If several track stations matched, the last would win. Only route stations carry a
        // routeIndex here.
        for (std::size_t i = 0; i < track.stations.size(); ++i) {
            if (track.stations[i].routeIndex == routeStation) start.station = static_cast<int>(i);
        }
        if (start.station >= 0) {
            TrackStation& first = track.stations[static_cast<std::size_t>(start.station)];
            // The stop point moves to the start, and the window is only ever widened. For example,
            // stop 1000, forward 3, windowTo 1053 and a start at 1010 give windowTo 1053.
            if (first.stopPoint != start.position) {
                first.stopPoint = start.position;
                first.windowTo = std::max(first.windowTo, start.position + first.forward);
                first.end = first.windowTo;
            }
        }
    }
    // Presence is never earlier than the start time: a start at 3600 s with a presence time of
    // 3500 s gives 3600 s.
    start.presenceS = std::max(start.timeS, rm.presenceTime.value_or(start.timeS));
    return start;
}

}  // namespace tovrin::sim
