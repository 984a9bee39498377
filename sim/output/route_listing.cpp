/*
 * Builds the plain-text listing of a parsed route. A header comes first: path, title, seed,
 * planned start, presence, initialize mode, block length and notes. Then come sections, signals,
 * beacons, stations with their stop points, speed limits and buffer stops, and last the
 * diagnostics. Small text functions turn each route enum and beacon into words. routeBeaconText
 * explains a beacon from the section it refers to; routeTimeText and routeLimitMarks are public as
 * well. When the main file could not be read at all, only the route line and the diagnostics are
 * produced.
 */
#include "output/route_listing.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "common/number_text.h"
#include "output/beacon_text.h"

namespace tovrin::sim {
namespace {

using route::RouteModel;

// %g keeps six significant digits, so 12345.678 prints as 12345.7 m.
std::string metres(double v) { return formatNumber("%g m", v); }

std::string aspectList(const std::vector<int>& aspects) {
    std::string s;
    for (int a : aspects) s += (s.empty() ? "" : ", ") + std::to_string(a);
    // An empty list reads none rather than nothing.
    return s.empty() ? "none" : s;
}

std::string where(const route::SourcePlace& p) {
    // A place without a positive line number gives no suffix at all.
    if (p.line <= 0) return "";
    return "  (line " + std::to_string(p.line) + ")";
}

const char* kindText(route::StationKind k) {
    switch (k) {
        case route::StationKind::Terminal:
            return "terminal";
        case route::StationKind::ChangeEnds:
            return "change ends";
        case route::StationKind::Jump:
            return "jump";
        default:
            return "normal";
    }
}

const char* stopRuleText(route::StopRule r) {
    switch (r) {
        case route::StopRule::Pass:
            return "every train passes";
        case route::StopRule::PlayerPass:
            return "the player passes";
        case route::StopRule::PlayerStop:
            return "only the player stops";
        case route::StopRule::Dummy:
            return "dummy stop";
        default:
            return "every train stops";
    }
}

const char* doorText(route::DoorSide d) {
    switch (d) {
        case route::DoorSide::None:
            return "no doors";
        case route::DoorSide::Left:
            return "doors left";
        case route::DoorSide::Right:
            return "doors right";
        default:
            return "doors both sides";
    }
}

const char* systemText(route::StationSystem s) {
    switch (s) {
        case route::StationSystem::Atc:
            return "ATC";
        case route::StationSystem::Other:
            return "other system";
        default:
            return "ATS";
    }
}

// Only -1 and 0 have their own wording; every other value reads as device off, emergency brake.
const char* modeText(int mode) {
    switch (mode) {
        case -1:
            return "device on, service brake";
        case 0:
            return "device on, emergency brake";
        default:
            return "device off, emergency brake";
    }
}

// The host's own beacon types (its speed patterns, ATC zones, rain): what they carry, for the
// author; the plug-in reads none of them.
std::optional<std::string> hostBeaconText(int type, int data) {
    // The largest int reads as no restriction; any other value is printed as a speed.
    const auto kmh = [](int v) {
        return v == 2147483647 ? std::string("no restriction") : std::to_string(v) + " km/h";
    };
    // The speed sits in the low twelve bits and the distance above them, so 8196 gives 4 km/h from
    // 2 m.
    const auto packed = [](int v) {
        const auto u = static_cast<std::uint32_t>(v);
        return std::to_string(u % 4096) + " km/h from " + std::to_string(u / 4096) + " m";
    };
    // Only the listed host types produce text. Any other type gives nullopt, which sends the
    // caller on to beaconText.
    switch (type) {
        case -16777201:
            return "the host's temporary speed pattern, " + kmh(data);
        case -16777212:
            return "the host's permanent speed pattern, " + kmh(data);
        case -16777213:
            return "the host's copy of a temporary speed pattern, " + packed(data);
        case -16777214:
            return "the host's ATC speed limit, " + packed(data);
        case -16777215:
            return "the host's ATC zone mark " + std::to_string(data);
        default:
            return std::nullopt;
    }
}

std::string optionalTime(const std::optional<double>& t) {
    return t ? routeTimeText(*t) : std::string("none");
}

}  // namespace

std::string routeTimeText(double seconds) {
    // Seconds are rounded to the nearest whole second and the sign is printed once in front, so
    // -3725.4 gives -01:02:05. Hours are not wrapped at 24.
    const long long s = std::llround(seconds);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%02lld:%02lld:%02lld", s < 0 ? "-" : "", std::llabs(s) / 3600,
                  std::llabs(s) / 60 % 60, std::llabs(s) % 60);
    return buf;
}

std::string routeBeaconText(const RouteModel& route, const route::Beacon& b) {
    // A section index outside the route's sections is described as the first section at stop
    // ahead, and no distance can be given for it.
    const bool known =
        b.section >= 0 && static_cast<std::size_t>(b.section) < route.sections.size();
    const std::string ref =
        known ? "section " + std::to_string(b.section) + " at " +
                    metres(route.sections[static_cast<std::size_t>(b.section)].position)
              : std::string("the first section at stop ahead");
    // The signal and distance fields are filled as the train passes: the distance to a known
    // section is fixed, its aspect is not.
    const double distance =
        known ? route.sections[static_cast<std::size_t>(b.section)].position - b.position
              : std::numeric_limits<double>::quiet_NaN();
    // distance is the section's position minus the beacon's: a beacon at 500 m for a section at
    // 800 m gives 300 m ahead. It is NaN when the section is unknown.
    const std::string type = "type " + std::to_string(b.type) + ": ";
    std::string text;
    // Type 31, types 40 to 43, and type 22 without a known section are worded here from the
    // section they refer to. Every other type goes to the host table first and then to beaconText.
    if (b.type == 31) {
        text = type + "next signal code: the aspect " + ref + " shows" +
               (known ? ", " + metres(distance) + " ahead" : std::string());
    } else if (b.type >= 40 && b.type <= 43) {
        text = type + (b.type == 43 ? "protection alarm lamp when " + ref + " shows stop"
                                    : "check speed for the aspect " + ref + " shows");
    } else if (b.type == 22 && !known) {
        text = type + "target point 20 m before " + ref + ", code " + std::to_string(b.data) +
               (b.data == -1 ? ": target speed 0" : "");
    } else if (const std::optional<std::string> host = hostBeaconText(b.type, b.data)) {
        text = type + *host + " (not read by the plug-in)";
    } else {
        // beaconText is called with 0 as its second argument and the distance computed above.
        text = beaconText(b.type, 0, distance, b.data);
    }
    // Every beacon, however it was worded, ends with the section its fields come from.
    text += "; fields from " + ref;
    if (b.hostAdded) text += "; added by the host (" + b.origin + ")";
    return text;
}

std::vector<RouteMark> routeLimitMarks(const RouteModel& route) {
    std::vector<RouteMark> out;
    for (const route::SpeedLimit& l : route.limits) {
        RouteMark m;
        m.kind = "limit";
        m.location = l.position;
        m.speed = l.kmh;
        // A limit without a speed leaves the mark's speed empty and is labelled no speed limit.
        m.label = l.kmh ? formatNumber("speed limit %g km/h", *l.kmh) : "no speed limit";
        out.push_back(m);
    }
    return out;
}

namespace {

// The diagnostics, errors counted, and what an error means.
std::string diagnosticsListing(const RouteModel& route) {
    std::size_t errors = 0;
    for (const route::Diagnostic& d : route.diagnostics)
        errors += d.level == route::Diagnostic::Level::Error ? 1 : 0;
    std::string s = "\nDiagnostics (" + std::to_string(errors) + " errors, " +
                    std::to_string(route.diagnostics.size() - errors) + " warnings):\n";
    for (const route::Diagnostic& d : route.diagnostics)
        s += "  " + route::formatDiagnostic(d) + "\n";
    if (errors > 0) s += "The route is refused: a run over it would not be what the host does.\n";
    return s;
}

// Whether the file named was never read at all (missing, a folder, unreadable).
bool mainFileUnread(const RouteModel& route) {
    for (const route::Diagnostic& d : route.diagnostics)
        if (d.code == "file-unreadable" && d.place.line == 0 && d.place.file == route.path)
            return true;
    return false;
}

}  // namespace

std::string routeListing(const RouteModel& route, int cars, double trainLength) {
    std::string s;
    s += "Route:      " + route.path + " (" + route.format + ")\n";
    // Nothing else of the route can be listed, so the route line is followed straight by the
    // diagnostics.
    if (mainFileUnread(route)) return s + diagnosticsListing(route);
    if (!route.title.empty()) s += "Title:      " + route.title + "\n";
    s += "Seed:       " + std::to_string(route.seed) + "\n";
    // planStart is given the train's cars and length; an empty result is listed as no station to
    // start at.
    const std::optional<route::RouteStart> start = route::planStart(route, cars, trainLength);
    if (start) {
        s += "Start:      " + route.stations[static_cast<std::size_t>(start->station)].name +
             ", front at " + metres(start->position) + ", " + routeTimeText(start->time) + " (" +
             std::to_string(cars) + " cars, " + metres(trainLength) + ")\n";
    } else {
        s += "Start:      none: the route has no station to start at\n";
    }
    s += "Present:    " +
         (route.presenceTime ? "from " + routeTimeText(*route.presenceTime)
                             : std::string("from the start")) +
         "\n";
    s += "Initialize: " + std::to_string(route.initializeMode) + " (" +
         modeText(route.initializeMode) + ")\n";
    s += "Blocks:     " + metres(route.blockLength) + "\n";
    for (const std::string& note : route.notes) s += "Note:       " + note + "\n";

    s += "\nSections (" + std::to_string(route.sections.size()) + "):\n";
    for (std::size_t i = 0; i < route.sections.size(); ++i) {
        const route::Section& c = route.sections[i];
        // The index goes through formatNumber as a double with no decimals, right-aligned in three
        // places.
        s += formatNumber("  %3.0f", static_cast<double>(i)) + formatNumber("  %8g m", c.position) +
             "  " + (c.kind == route::SectionKind::IndexBased ? "index" : "value") + "  aspects " +
             aspectList(c.aspects);
        if (c.invisible) s += ", invisible";
        if (c.permissive) s += ", permissive";
        // heldBy is range-checked, so a negative or too-large index adds nothing.
        if (c.heldBy >= 0 && static_cast<std::size_t>(c.heldBy) < route.stations.size())
            s += ", held by " + route.stations[static_cast<std::size_t>(c.heldBy)].name;
        s += where(c.place) + "\n";
    }

    s += "\nSignals (" + std::to_string(route.signals.size()) + "):\n";
    for (const route::SignalPost& g : route.signals)
        s += formatNumber("  %8g m", g.position) + "  " + g.what + ": shows section " +
             std::to_string(g.section) + where(g.place) + "\n";

    s += "\nBeacons (" + std::to_string(route.beacons.size()) + "):\n";
    for (const route::Beacon& b : route.beacons)
        s += formatNumber("  %8g m", b.position) + "  " + routeBeaconText(route, b) +
             where(b.place) + "\n";

    s += "\nStations (" + std::to_string(route.stations.size()) + "):\n";
    for (const route::Station& st : route.stations) {
        s += "  " + st.name + formatNumber(" at %g m", st.position) + ": arrival " +
             optionalTime(st.arrival) + ", departure " + optionalTime(st.departure) +
             formatNumber(", stop %g s", st.stopDuration) + ", " + kindText(st.kind) + ", " +
             stopRuleText(st.stopRule) + ", " + doorText(st.doors) + ", " + systemText(st.system) +
             (st.forcedRed ? ", departure signal held at red" : "") + where(st.place) + "\n";
        s += "      stretch " + metres(st.start) + " to " + metres(st.end) + "\n";
        // chooseStop returns a reference, so it is called only when the station has stop points.
        // The chosen point is then recognised by its address in the loop below.
        const route::StopPoint* chosen = st.stops.empty() ? nullptr : &route::chooseStop(st, cars);
        for (const route::StopPoint& p : st.stops) {
            // A stop at 100 m with backward 2 and forward 3 prints as stop 100 m (-2/+3 m).
            s += formatNumber("      stop %g m", p.position) + formatNumber(" (-%g", p.backward) +
                 formatNumber("/+%g m)", p.forward) +
                 (p.cars > 0 ? ", for " + std::to_string(p.cars) + " cars" : ", any length") +
                 (&p == chosen ? ", used by this train" : "") + where(p.place) + "\n";
        }
        if (st.stops.empty()) s += "      no stop point\n";
    }

    s += "\nLimits (" + std::to_string(route.limits.size()) + "):\n";
    for (const route::SpeedLimit& l : route.limits)
        s += formatNumber("  %8g m", l.position) + "  " +
             (l.kmh ? formatNumber("%g km/h", *l.kmh) : std::string("no limit")) + where(l.place) +
             "\n";
    // Buffer stops are listed only when there are some, whereas the other parts print even a count
    // of 0.
    if (!route.buffers.empty()) {
        s += "\nBuffer stops (" + std::to_string(route.buffers.size()) + "):\n";
        for (double b : route.buffers) s += formatNumber("  %8g m", b) + "\n";
    }

    // The diagnostics always come last, whether or not the route has errors.
    return s + diagnosticsListing(route);
}

}  // namespace tovrin::sim
