// Stations and stop points of CSV and RW route files, and what the host derives once the
// route is read: station kinds, starts and ends, its own beacons, the train's presence.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "route/csv_numbers.h"
#include "route/csv_track.h"

namespace tovrin::route::csv {
namespace {

// True when sameName holds between text and at least one of the listed names; an empty list gives
// false.
bool is(std::string_view text, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view n) { return sameName(text, n); });
}

// "X:rest" with the letter X (any case): rest, else nullopt.
std::optional<std::string_view> afterCode(std::string_view text, char code) {
    // The size check comes first so text[1] is never read past the end. OR-ing 0x20 folds ASCII
    // letter case, so "b:1030" matches code 'B' and yields "1030". "B:" yields an empty rest.
    if (text.size() < 2 || text[1] != ':' || (text[0] | 0x20) != (code | 0x20)) return std::nullopt;
    return text.substr(2);
}

// Blank text gives nullopt without any diagnostic. Unreadable text is reported as an error and
// also gives nullopt. A truncated time is only warned about, and its parsed seconds are still
// returned.
std::optional<double> stationTime(const ReadContext& ctx, const Expression& e,
                                  std::string_view text, const char* what) {
    if (trim(text).empty()) return std::nullopt;  // "B:" and the like: a code without a time
    const ParsedTime t = parseTime(text);
    if (!t.seconds) {
        ctx.error(e, "time-invalid",
                  std::string("the ") + what + " '" + std::string(text) +
                      "' is not a time the host reads (h.mmss); the host drops it");
    } else if (t.truncated) {
        ctx.warn(e, "time-truncated", "more than four digits after the hours; four are used");
    }
    return t.seconds;
}

// Arrival codes. full: Track.Sta, which also reads '.' and D.
void readArrival(const ReadContext& ctx, const Expression& e, std::string_view a, bool full,
                 Station& s) {
    // In Track.Sta a lone "." means no arrival code. Track.Station has no such case, so its "."
    // falls through to the time branch.
    if (a.empty() || (full && a == ".")) return;
    if (is(a, {"P", "L"})) {
        s.stopRule = StopRule::Pass;
    } else if (full && is(a, {"D"})) {
        s.stopRule = StopRule::Dummy;
    } else if (is(a, {"B", "S"})) {
        // A bare "B" or "S" sets only the stop rule and leaves the arrival unset. The "B:"/"S:"
        // forms below also read a time, and a blank time such as "B:" leaves arrival empty with no
        // report.
        s.stopRule = is(a, {"B"}) ? StopRule::PlayerPass : StopRule::PlayerStop;
    } else if (const auto t = afterCode(a, 'B')) {
        s.stopRule = StopRule::PlayerPass;
        s.arrival = stationTime(ctx, e, *t, "arrival");
    } else if (const auto u = afterCode(a, 'S')) {
        s.stopRule = StopRule::PlayerStop;
        s.arrival = stationTime(ctx, e, *u, "arrival");
    } else {
        // Any other text is taken as a plain time. A failed parse assigns nullopt, so the arrival
        // stays empty.
        s.arrival = stationTime(ctx, e, a, "arrival");
    }
}

// "3:1030" gives jump target 3 and departure 1030. Without a colon, substr(0, npos) takes the
// whole text. When the target is not a number, kind and departure stay as they were.
void readJump(const ReadContext& ctx, const Expression& e, std::string_view rest, Station& s) {
    const std::size_t colon = rest.find(':');
    const auto target = looseInt(rest.substr(0, colon));
    if (!target) {
        ctx.warn(e, "number-invalid", "the jump's station is no number; the station stays normal");
        return;
    }
    s.kind = StationKind::Jump;
    s.jumpTarget = *target;
    if (colon != std::string_view::npos)
        s.departure = stationTime(ctx, e, rest.substr(colon + 1), "departure");
}

// The checks run in order: bare T or = and C first, then the "T:"/"C:" forms with a time. "J:" is
// a jump only when full, so for Track.Station a "J:..." text falls through to the time parser.
// Anything else is a departure time.
void readDeparture(const ReadContext& ctx, const Expression& e, std::string_view d, bool full,
                   Station& s) {
    if (d.empty() || (full && d == ".")) return;
    if (is(d, {"T", "="})) {
        s.kind = StationKind::Terminal;
    } else if (is(d, {"C"})) {
        s.kind = StationKind::ChangeEnds;
    } else if (const auto t = afterCode(d, 'T')) {
        s.kind = StationKind::Terminal;
        s.departure = stationTime(ctx, e, *t, "departure");
    } else if (const auto c = afterCode(d, 'C')) {
        s.kind = StationKind::ChangeEnds;
        s.departure = stationTime(ctx, e, *c, "departure");
    } else if (const auto j = afterCode(d, 'J'); full && j) {
        readJump(ctx, e, *j, s);
    } else {
        s.departure = stationTime(ctx, e, d, "departure");
    }
}

// Empty text and any unrecognised text both give Both; only the unrecognised case warns. Numeric
// spellings are compared as text: "-1" is left, "1" or "+1" is right, "0" is none.
DoorSide readDoors(const ReadContext& ctx, const Expression& e, std::string_view d) {
    if (d.empty() || is(d, {"B", "BOTH"})) return DoorSide::Both;
    if (is(d, {"L", "-1", "LEFT"})) return DoorSide::Left;
    if (is(d, {"R", "1", "+1", "RIGHT"})) return DoorSide::Right;
    if (is(d, {"N", "0", "NONE", "NEITHER"})) return DoorSide::None;
    ctx.warn(e, "station-bad-doors", "doors '" + std::string(d) + "' are unknown; both open");
    return DoorSide::Both;
}

// Empty text keeps the caller's fallback, which is Ats for Track.Sta and Atc for Track.Station.
// Every non-empty text that is neither ATS nor ATC becomes Other; a warning is issued only when it
// is not a whole number.
StationSystem readSystem(const ReadContext& ctx, const Expression& e, std::string_view text,
                         StationSystem fallback) {
    if (text.empty()) return fallback;
    if (is(text, {"ATS", "0"})) return StationSystem::Ats;
    if (is(text, {"ATC", "1"})) return StationSystem::Atc;
    // Another whole number passes the host silently; other text is an error to it.
    if (!looseInt(text))
        ctx.warn(e, "station-bad-system",
                 "system '" + std::string(text) + "' is neither ATS nor ATC");
    return StationSystem::Other;
}

// The ninth argument defaults to 15 s. A negative value is reported and returned unchanged.
// Otherwise the result is raised to at least 5, so 3 becomes 5 and 20 stays 20.
double readDwell(const ReadContext& ctx, const ArgReader& a) {
    const double d = a.real(8, 15.0, "stop duration");
    if (d < 0.0) {
        ctx.error(a.expression(), "station-negative-dwell",
                  "a negative stop duration; the host keeps it and the doors close at once");
        return d;
    }
    return std::max(d, 5.0);
}

// Reports a problem with the route as a whole, so only the place's file is set. That file is the
// first one read, or an empty name if no file is recorded.
void routeDiagnostic(const ReadContext& ctx, Diagnostic::Level level, const char* code,
                     std::string message) {
    Diagnostic d;
    d.level = level;
    d.code = code;
    d.place.file = ctx.files.empty() ? std::string() : ctx.files.front().name;
    d.message = std::move(message);
    ctx.diagnostics->push_back(std::move(d));
}

}  // namespace

// Shared by Track.Sta (sta true) and Track.Station. Sta reads doors from argument 4, forced red
// from 5, system from 6 and dwell from 8. Station reads forced red from 3 and system from 4.
void TrackReader::station(const ArgReader& a, double position, bool sta) {
    const Expression& e = a.expression();
    Station s;
    s.name = std::string(a.text(0));
    s.position = position;
    s.place = ctx_.place(e);
    readArrival(ctx_, e, a.text(1), sta, s);
    readDeparture(ctx_, e, a.text(2), sta, s);
    if (sta) {
        s.doors = readDoors(ctx_, e, a.text(4));
        // Only exactly 1 forces red; 2 or -1 do not.
        s.forcedRed = a.integer(5, 0, "forced red") == 1;
        s.system = readSystem(ctx_, e, a.text(6), StationSystem::Ats);
        s.stopDuration = readDwell(ctx_, a);
    } else {
        s.forcedRed = a.integer(3, 0, "forced red") == 1;
        s.system = readSystem(ctx_, e, a.text(4), StationSystem::Atc);
    }
    // An unnamed forced-red RW Track.Station becomes a dummy with no doors. An unnamed stopping
    // station with doors gets a generated name, e.g. "Station 3" when two stations precede it.
    // Without doors, forced red turns it into a dummy.
    if (s.name.empty() && ctx_.dialect == Dialect::Rw && !sta && s.forcedRed) {
        s.stopRule = StopRule::Dummy;
        s.doors = DoorSide::None;
    } else if (s.name.empty() && s.playerStops()) {
        if (s.doors != DoorSide::None) {
            s.name = "Station " + std::to_string(model_.stations.size() + 1);
        } else if (s.forcedRed) {
            s.stopRule = StopRule::Dummy;
        }
    }
    // The index equals the size before the push, so it is this station's index. Setting -1 for a
    // station without forced red cancels any hold still pending from an earlier station.
    holdStation_ = s.forcedRed ? static_cast<int>(model_.stations.size()) : -1;
    holdArmed_ = false;
    model_.stations.push_back(std::move(s));
}

// Attaches to the latest station in read order. Tolerances default to 5 in the route's length
// unit, and any value of 0 or less also becomes 5.
void TrackReader::stop(const ArgReader& a, double position) {
    if (model_.stations.empty()) {
        ctx_.error(a.expression(), "stop-without-station",
                   "a stop point before any station; the host ignores it");
        return;
    }
    Station& s = model_.stations.back();
    StopPoint p;
    p.position = position;
    p.backward = a.length(1, 5.0, units_.length, "backward tolerance");
    p.forward = a.length(2, 5.0, units_.length, "forward tolerance");
    if (p.backward <= 0.0) p.backward = 5.0;
    if (p.forward <= 0.0) p.forward = 5.0;
    // A dummy station ignores the given tolerances: 250 backward, 5 forward.
    if (s.stopRule == StopRule::Dummy) {
        p.backward = 250.0;
        p.forward = 5.0;
    }
    p.cars = a.integer(3, 0, "cars");
    p.place = ctx_.place(a.expression());
    // Kept for appendSection, which withholds the departure hold when this count is negative.
    latestStopCars_ = p.cars;
    // Arms the hold only for the first stop point of the held station, and only while that station
    // is still the latest one.
    if (holdStation_ == static_cast<int>(model_.stations.size()) - 1 && s.stops.empty())
        holdArmed_ = true;
    s.stops.push_back(std::move(p));
}

// The kinds the host forces on the first and last stations, pass stations without stops.
void TrackReader::finishStations() {
    // A jump to an index at or past the count becomes a terminal; with 4 stations, a target of 4
    // does. A stopping station without stop points is warned about and turned into a pass station.
    std::vector<Station>& stations = model_.stations;
    for (Station& s : stations) {
        if (s.kind == StationKind::Jump && s.jumpTarget >= static_cast<int>(stations.size()))
            s.kind = StationKind::Terminal;
        if (s.stops.empty() && s.playerStops()) {
            ctx_.diagnostics->push_back({Diagnostic::Level::Warning, "station-without-stops",
                                         s.place, "",
                                         "'" + s.name +
                                             "' has no stop point; the host lets every train "
                                             "pass it"});
            s.stopRule = StopRule::Pass;
        }
    }
    if (stations.empty()) return;
    // These overrides come after the loop, so a first station read as a terminal or jump becomes
    // normal, and the last always becomes a terminal.
    stations.front().kind = StationKind::Normal;
    stations.back().kind = StationKind::Terminal;
    // Reported once the kinds are final: a first or last station never changes ends or jumps.
    for (const Station& s : stations) {
        if (s.kind == StationKind::ChangeEnds || s.kind == StationKind::Jump)
            ctx_.diagnostics->push_back({Diagnostic::Level::Error, "jump-station", s.place, s.name,
                                         "changing ends and jumping to another station are not "
                                         "simulated"});
    }
}

// Starts at the start of the station's block (only the later of two stations in one block
// gets one); ends one block past the last stop point's forward tolerance.
void TrackReader::placeStations() {
    // blockStart is applied to each station's position. The comparison looks only at the next
    // station, so in a run of three stations sharing a block, the first two get an infinite start.
    std::vector<Station>& stations = model_.stations;
    const double block = model_.blockLength;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        Station& s = stations[i];
        s.start = blockStart(s.position, block);
        if (i + 1 < stations.size() && blockStart(stations[i + 1].position, block) == s.start) {
            ctx_.diagnostics->push_back(
                {Diagnostic::Level::Warning, "station-shares-block", s.place, "",
                 "'" + s.name +
                     "' stands in the same block as the next station; the host "
                     "never enters it"});
            s.start = std::numeric_limits<double>::infinity();
        }
        // The end follows the last stop point's forward edge, or the station's own position when
        // it has no stops. A stop at 1000 with forward 5 and a 25 m block ends at 1030.
        const double last =
            s.stops.empty() ? s.position : s.stops.back().position + s.stops.back().forward;
        s.end = last + block;
    }
}

void TrackReader::finish(const CommandOptions& options) {
    // When the train becomes present: the first station whose arrival code neither passes
    // nor stops the player only (read before stations without stops become pass stations).
    model_.presenceTime = 0.0;
    // The arrival wins. Otherwise the departure minus the dwell is used, e.g. 36000 s and 15 s
    // give 35985. Otherwise 0 is used; 0 also remains when every station is skipped.
    for (const Station& s : model_.stations) {
        if (s.stopRule == StopRule::Pass || s.stopRule == StopRule::PlayerStop) continue;
        model_.presenceTime = s.arrival     ? *s.arrival
                              : s.departure ? *s.departure - s.stopDuration
                                            : 0.0;
        break;
    }
    finishStations();
    placeStations();
    const int sections = static_cast<int>(model_.sections.size());
    // A beacon pointing at a section index that was never created, such as one past the last
    // signal, is redirected to kFirstRedAhead.
    for (Beacon& b : model_.beacons)
        if (b.section >= sections) b.section = kFirstRedAhead;
    // The host's block list starts at the block of the first Track command.
    const double routeStart = blockStart(firstPosition_.value_or(0.0), model_.blockLength);
    if (options.rainBeacons) addRainBeacons(model_, rain_);
    addPatternCopies(model_, patterns_, routeStart);
    addAtcZoneBeacons(model_, routeStart);
    // Being stable, the sort keeps read order among beacons at the same position, and the added
    // beacons stay after the read ones there.
    std::stable_sort(model_.beacons.begin(), model_.beacons.end(),
                     [](const Beacon& a, const Beacon& b) { return a.position < b.position; });

    // Checked after finishStations, so stations already turned into pass stations do not count.
    if (!std::any_of(model_.stations.begin(), model_.stations.end(),
                     [](const Station& s) { return s.playerStops() && !s.stops.empty(); }))
        routeDiagnostic(ctx_, Diagnostic::Level::Error, "no-stopping-station",
                        "no station where the train stops and that has a stop point: the run "
                        "has nowhere to start");
    warnIfNoPluginBeacons(model_, ctx_.files.empty() ? std::string() : ctx_.files.front().name);
}

}  // namespace tovrin::route::csv
