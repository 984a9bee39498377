#include "route/route_model.h"

#include <algorithm>
#include <array>

namespace tovrin::route {

std::string formatDiagnostic(const Diagnostic& d) {
    std::string s = d.place.file;
    if (d.place.line > 0) {
        s += ":" + std::to_string(d.place.line);
        if (d.place.column > 0) s += ":" + std::to_string(d.place.column);
    }
    s += d.level == Diagnostic::Level::Error ? ": error: " : ": warning: ";
    s += d.message;
    if (!d.code.empty()) s += " [" + d.code + "]";
    if (!d.command.empty()) s += " (in: " + d.command + ")";
    return s;
}

bool pluginReadsBeacon(int type) {
    static constexpr std::array kTypes{1,  2,  3,  4,  5,  7,  22,  31,  40,  41, 42,
                                       43, 53, 54, 55, 60, 70, 100, 120, 200, 201};
    return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

void warnIfNoPluginBeacons(RouteModel& route, const std::string& file) {
    if (std::any_of(route.beacons.begin(), route.beacons.end(),
                    [](const Beacon& b) { return pluginReadsBeacon(b.type); }))
        return;
    Diagnostic d;
    d.code = "no-plugin-beacons";
    d.place.file = file;
    d.message = "the route has no beacon of a type the plug-in reads (docs/beacons.md)";
    route.diagnostics.push_back(std::move(d));
}

// The host scans from the last stop point to the first: an exact car count wins at once;
// otherwise the point for the fewest cars above the train's, except that meeting a point for
// any length records the candidate found so far (the host's own rule, kept as it is).
const StopPoint& chooseStop(const Station& station, int cars) {
    const std::vector<StopPoint>& stops = station.stops;
    int candidate = -1;
    int recorded = -1;
    for (int i = static_cast<int>(stops.size()) - 1; i >= 0; --i) {
        const int c = stops[static_cast<std::size_t>(i)].cars;
        if (c == cars) return stops[static_cast<std::size_t>(i)];
        if (c > cars &&
            (candidate < 0 || c <= stops[static_cast<std::size_t>(candidate)].cars))
            candidate = i;
        if (c == 0) recorded = candidate;
    }
    if (recorded >= 0) return stops[static_cast<std::size_t>(recorded)];
    if (candidate >= 0) return stops[static_cast<std::size_t>(candidate)];
    return stops.back();
}

std::optional<RouteStart> planStart(const RouteModel& route, int cars, double trainLength) {
    const std::vector<Station>& stations = route.stations;
    int first = -1;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        if (stations[i].playerStops() && !stations[i].stops.empty()) {
            first = static_cast<int>(i);
            break;
        }
    }
    if (first < 0 && !stations.empty() && !stations.back().stops.empty())
        first = static_cast<int>(stations.size()) - 1;
    if (first < 0) return std::nullopt;
    const Station& s = stations[static_cast<std::size_t>(first)];
    RouteStart start;
    start.station = first;
    start.position = chooseStop(s, cars).position;
    // A buffer stop within the train's length behind the stop point moves the start forward.
    for (double buffer : route.buffers) {
        if (buffer > start.position - trainLength && buffer < start.position)
            start.position = buffer + trainLength + 1.0;
    }
    if (route.startTime)
        start.time = *route.startTime;
    else if (s.arrival)
        start.time = *s.arrival;
    else if (s.departure)
        start.time = *s.departure - s.stopDuration;
    return start;
}

}  // namespace tovrin::route
