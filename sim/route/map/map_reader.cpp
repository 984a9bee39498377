// readMapRoute: a map file, or the scenario file naming one, into the route model. The map
// is evaluated first (map_interpreter), then its kept statements are ordered by distance and
// turned into sections, beacons, stations and limits as the host builds them.
#include <algorithm>
#include <climits>
#include <cmath>

#include "common/utf8_path.h"
#include "route/map/map_files.h"
#include "route/map/map_interpreter.h"
#include "route/map/scenario_file.h"
#include "route/route_reader.h"
#include "route/source_text.h"

namespace tovrin::route {
namespace {

using map::MapStatement;
using map::Value;

// Reads the arguments of one statement, reporting what the host cannot take.
class ArgumentReader {
  public:
    // Holds the statement by reference. Any refusal clears ok_, and that tells callers to drop the
    // whole element.
    ArgumentReader(const MapStatement& s, std::vector<Diagnostic>& diags) : s_(s), diags_(diags) {}

    bool ok() const { return ok_; }

    // nullopt when missing (not written, empty, null, or a failed expression) or refused.
    std::optional<double> number(std::size_t i, const char* what) {
        // A missing argument yields nullopt with no diagnostic. Only a wrong type or a non-finite
        // value is reported.
        if (i >= s_.args.size() || s_.args[i].value.missing()) return std::nullopt;
        const Value& v = s_.args[i].value;
        if (v.kind == Value::Kind::String) {
            refuse(
                "expression-type", i,
                std::string("the ") + what + " must be a number, not the string '" + v.text + "'");
            return std::nullopt;
        }
        // An infinite or NaN value, such as one from 1/0, is refused rather than passed on.
        if (!std::isfinite(v.number)) {
            refuse("expression-nonfinite", i,
                   std::string("the ") + what + " is " + map::formatNumber(v.number) +
                       " (a division by zero?)");
            return std::nullopt;
        }
        return v.number;
    }

    // A whole 32-bit number as the host stores it: missing gives 0, a fraction is rounded
    // half to even with a warning, a value out of range is refused.
    int whole(std::size_t i, const char* what) {
        const auto v = number(i, what);
        if (!v) return 0;
        // nearbyint rounds half to even in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
        // Either way the fraction warning below is issued.
        const double r = std::nearbyint(*v);
        // The range is checked on the rounded value, so 2147483647.4 rounds to INT_MAX and is
        // accepted with a warning.
        if (r < INT_MIN || r > INT_MAX) {
            refuse("beacon-value-range", i,
                   std::string("the ") + what + " " + map::formatNumber(*v) +
                       " does not fit a 32-bit whole number");
            return 0;
        }
        // A fraction only warns; ok_ stays true and the rounded value is used.
        if (r != *v)
            map::addWarning(diags_, "beacon-value-fraction", s_.args[i].place, s_.command,
                            std::string("the ") + what + " " + map::formatNumber(*v) +
                                " is not whole; " + map::formatNumber(r) + " is used");
        return static_cast<int>(r);
    }

    // An index past the written arguments (a section with none, refused at index 0) reports at the
    // statement's own place.
    void refuse(std::string code, std::size_t i, std::string message) {
        map::addError(diags_, std::move(code), i < s_.args.size() ? s_.args[i].place : s_.place,
                      s_.command, std::move(message));
        ok_ = false;
    }

  private:
    const MapStatement& s_;
    std::vector<Diagnostic>& diags_;
    bool ok_ = true;
};

// Returns true after reporting, so the caller drops an element placed before distance 0.
bool refuseNegative(const MapStatement& s, std::vector<Diagnostic>& diags, const char* what) {
    if (s.distance >= 0) return false;
    map::addError(diags, "position-negative", s.place, s.command,
                  std::string(what) + " stands at " + map::formatNumber(s.distance) +
                      " m, before the start of the line");
    return true;
}

struct Builder {
    const ReadOptions& options;
    RouteModel& m;
    const map::MapInterpreter& map;
    // This is filled before any element is built. currentSection uses it only when
    // beaconCountsLaterSections is set.
    std::vector<double> sectionDistances;  // of every Begin, in order, for the importer's rule
    // Counts each lower-cased station key put so far, to warn from the second put on.
    std::map<std::string, int> putCount;
    // Counts PreTrain statements so that only the first one is reported.
    int preTrains = 0;

    void section(const MapStatement& s) {
        if (refuseNegative(s, m.diagnostics, "A section")) return;
        ArgumentReader a(s, m.diagnostics);
        if (s.args.empty()) {
            a.refuse("section-without-aspects", 0,
                     "a section needs its signal indices: Section.Begin(0, 2, 4)");
            return;
        }
        Section sec;
        sec.position = s.distance;
        sec.place = s.place;
        for (std::size_t i = 0; i < s.args.size(); ++i) {
            const auto v = a.number(i, "signal index");
            // A missing or refused argument counts as index 0. trunc goes toward zero, so 2.7
            // gives 2 and -0.5 gives -0, which passes the check as 0.
            const double t = v ? std::trunc(*v) : 0.0;
            if (t < 0 || t > INT_MAX) {
                a.refuse("section-bad-aspect", i,
                         "a signal index must be a whole number of 0 or more, not " +
                             map::formatNumber(*v));
                continue;
            }
            sec.aspects.push_back(static_cast<int>(t));
        }
        if (s.trailingEmpty)
            map::addWarning(m.diagnostics, "section-trailing-empty", s.args.back().place, s.command,
                            "the empty last argument gives a last signal index 0, so the "
                            "section shows 0 with the line clear ahead, as the host reads it");
        // A refused index is skipped in the loop, but the refusal clears ok, so the whole section
        // is dropped.
        if (a.ok()) m.sections.push_back(std::move(sec));
    }

    // The index of the section a statement at this distance stands in (the sections built so
    // far: those before it in distance and statement order; or all at its distance).
    int currentSection(double distance) const {
        // By default this is the last section built so far. Statements arrive sorted by distance,
        // and the initial section at 0 keeps the result at 0 or above.
        if (!options.beaconCountsLaterSections) return static_cast<int>(m.sections.size()) - 1;
        // upper_bound counts every Begin at or before the distance, also those written later at
        // the same distance. Index 0 is the initial section, so this count is the index of the
        // last one. Example: Begins at 0 and 100 with a beacon at 100 give 2.
        return static_cast<int>(
            std::upper_bound(sectionDistances.begin(), sectionDistances.end(), distance) -
            sectionDistances.begin());
    }

    void beacon(const std::vector<MapStatement>& all, std::size_t index) {
        const MapStatement& s = all[index];
        if (refuseNegative(s, m.diagnostics, "A beacon")) return;
        ArgumentReader a(s, m.diagnostics);
        Beacon b;
        b.position = s.distance;
        b.type = a.whole(0, "beacon type");
        const int k = a.whole(1, "section offset");
        b.data = a.whole(2, "beacon data");
        b.origin = "Beacon.Put";
        b.place = s.place;
        // Any refused argument drops the beacon. A fractional value was already rounded and warned
        // about, and does not drop it.
        if (!a.ok()) return;
        if (b.type == -1)
            map::addWarning(m.diagnostics, "beacon-type-internal", s.place, s.command,
                            "type -1 is also the host's internal mark of a placed beacon, so a "
                            "host may drop this beacon; the simulator keeps it");
        // The list is stably sorted, so statements at the same distance keep file order. This scan
        // finds a section begun at this distance but written after the beacon.
        for (std::size_t j = index + 1; j < all.size() && all[j].distance == s.distance; ++j) {
            if (all[j].element == "section" && all[j].function != "setspeedlimit") {
                map::addWarning(
                    m.diagnostics, "beacon-before-section", s.place, s.command,
                    std::string("a section begins at this distance but is written after the "
                                "beacon; the beacon counts ") +
                        (options.beaconCountsLaterSections ? "it (as chosen)"
                                                           : "only the sections written before "
                                                             "it") +
                        ", which hosts may read differently: write the Section.Begin first");
                break;
            }
        }
        const int c = currentSection(s.distance);
        // A section offset k >= 0 counts forward from the current section, -1 means the first red
        // section ahead, and any other negative means the next section. With current 3: k=2 gives
        // 5, and k=-3 gives 4.
        b.section = k >= 0 ? c + k : k == -1 ? kFirstRedAhead : c + 1;
        m.beacons.push_back(std::move(b));
    }

    void signal(const MapStatement& s) {
        ArgumentReader a(s, m.diagnostics);
        const auto k = a.number(0, "section offset");
        // The offset is truncated toward zero, and a missing one is 0. Below, a negative offset
        // means the next section, so with current 3 an offset of -2 gives 4.
        const int off = k ? static_cast<int>(std::trunc(*k)) : 0;
        SignalPost p;
        p.position = s.distance;
        p.section = currentSection(s.distance) + (off >= 0 ? off : 1);
        p.what = "Signal['" + s.key.value_or("") + "']";
        p.place = s.place;
        m.signals.push_back(std::move(p));
    }

    void station(const MapStatement& s) {
        if (refuseNegative(s, m.diagnostics, "A station's stop")) return;
        // With no station list, every Station.Put is skipped. readMapRoute reports the missing
        // list once.
        if (map.stationLoads == 0) return;  // refused once for the whole map
        const std::string key = map::lowerAscii(s.key.value_or(""));
        const auto row = map.stationTable.find(key);
        if (row == map.stationTable.end()) {
            map::addError(m.diagnostics, "station-key-unknown", s.place, s.command,
                          "the station list has no station \"" + key + "\"");
            return;
        }
        ArgumentReader a(s, m.diagnostics);
        const double door = a.number(0, "door side").value_or(0.0);
        // The backward tolerance is taken as a magnitude, so -5 and 5 both give 5. The forward
        // tolerance is used as written.
        const double back = std::fabs(a.number(1, "backward tolerance").value_or(0.0));
        const double fwd = a.number(2, "forward tolerance").value_or(0.0);
        if (!a.ok()) return;
        const map::StationRow& r = row->second;
        // The postfix ++ leaves the first put silent, and each later put of the same key warns. It
        // is still added as another station.
        if (putCount[key]++ > 0)
            map::addWarning(m.diagnostics, "station-put-twice", s.place, s.command,
                            "the station \"" + key +
                                "\" is put a second time: it becomes a "
                                "second station");
        Station st;
        st.name = r.name;
        st.key = key;
        st.position = s.distance;
        // The stop area starts 200 m before the stop, clamped at 0, and ends at the forward
        // tolerance past it. For a stop at 150 with fwd 5 it runs from 0 to 155.
        st.start = std::max(0.0, s.distance - 200.0);
        st.end = s.distance + fwd;
        st.arrival = r.arrival;
        st.departure = r.departure;
        st.kind = r.terminal ? StationKind::Terminal : StationKind::Normal;
        st.stopRule = r.pass ? StopRule::Pass : StopRule::Stop;
        // Only the sign of the door value counts: -1 or -0.5 gives left, any positive value gives
        // right, and 0 or missing gives none.
        st.doors = door < 0 ? DoorSide::Left : door > 0 ? DoorSide::Right : DoorSide::None;
        st.forcedRed = r.holdsDeparture;
        st.stopDuration = r.stoppageTime;
        st.holdLead = options.holdLeadFromList ? r.stoppageTime : 15.0;
        st.defaultTime = r.defaultTime;
        st.stops.push_back(StopPoint{s.distance, back, fwd, 0, s.place});
        st.place = s.place;
        // These two warnings apply only where the player stops; passed stations need neither doors
        // nor tolerances.
        if (st.doors == DoorSide::None && st.playerStops())
            map::addWarning(m.diagnostics, "station-no-doors", s.place, s.command,
                            "the door side is 0 or missing: no doors open here (-1 left, 1 "
                            "right)");
        if (back == 0 && fwd == 0 && st.playerStops())
            map::addWarning(m.diagnostics, "station-tolerance-zero", s.place, s.command,
                            "both tolerances are 0: no stop is ever within them, so the doors "
                            "never open");
        m.stations.push_back(std::move(st));
    }

    void limit(const MapStatement& s) {
        ArgumentReader a(s, m.diagnostics);
        SpeedLimit l;
        l.position = s.distance;
        l.place = s.place;
        if (s.function == "begin") {
            const auto v = a.number(0, "speed limit");
            // A missing or non-positive value leaves l.kmh at SpeedLimit's default, just as End
            // does.
            if (v && *v > 0) l.kmh = *v;
        } else if (s.function == "end") {
            const auto v = a.number(0, "speed limit");
            if (v) {
                map::addWarning(m.diagnostics, "speedlimit-end-value", s.place, s.command,
                                "SpeedLimit.End takes no value; the value is taken as a "
                                "new limit, which hosts may not do");
                if (*v > 0) l.kmh = *v;
            }
        }  // SpeedLimit.SetSignal (an old name of the signal speeds) ends the limit
        // The limit is kept unless an argument was a string or non-finite.
        if (a.ok()) m.limits.push_back(std::move(l));
    }

    void build(const std::vector<MapStatement>& all) {
        // All section distances are collected in a first pass. A beacon built before a Begin
        // written after it at the same distance can then still count it. SetSpeedLimit and
        // negative positions are left out, as section() never builds them.
        for (const MapStatement& s : all)
            if (s.element == "section" && s.function != "setspeedlimit" && s.distance >= 0)
                sectionDistances.push_back(s.distance);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const MapStatement& s = all[i];
            if (s.element == "section") {
                // Section.SetSpeedLimit builds nothing.
                if (s.function != "setspeedlimit") section(s);
            } else if (s.element == "beacon") {
                beacon(all, i);
            } else if (s.element == "signal") {
                signal(s);
            } else if (s.element == "station") {
                station(s);
            } else if (s.element == "speedlimit") {
                limit(s);
            } else if (s.element == "pretrain" && preTrains++ == 0) {
                map::addError(m.diagnostics, "pretrain-unsupported", s.place, s.command,
                              "a preceding train (PreTrain.Pass) occupies sections and so "
                              "changes every signal ahead; the simulator does not model it");
            }
        }
        const int count = static_cast<int>(m.sections.size());
        for (Beacon& b : m.beacons)
            if (b.section >= count) b.section = kFirstRedAhead;
        for (SignalPost& p : m.signals)
            if (p.section >= count) p.section = count - 1;
        finishStations();
    }

    void finishStations() {
        std::vector<Station>& st = m.stations;
        if (map.stationLoads == 0) return;
        // The last station in distance order is always made a terminal, whatever its list row
        // says.
        if (!st.empty()) st.back().kind = StationKind::Terminal;
        // Each section is claimed by the last station whose stop lies at or before it; a
        // holding station holds the first it claims.
        std::vector<bool> holds(st.size(), false);
        // Starts at 1 to skip the initial section at 0. The inner loop relies on stations being in
        // distance order, which the sorted statements give.
        for (std::size_t i = 1; i < m.sections.size(); ++i) {
            const double at = m.sections[i].position;
            int last = -1;
            for (std::size_t j = 0; j < st.size() && st[j].position <= at; ++j)
                last = static_cast<int>(j);
            // A section is skipped when no station stands at or before it, when that station holds
            // no departure, or when it already holds one. Example: a holding station at 100 with
            // sections at 120 and 300 holds only the one at 120.
            if (last < 0 || !st[static_cast<std::size_t>(last)].forcedRed ||
                holds[static_cast<std::size_t>(last)])
                continue;
            holds[static_cast<std::size_t>(last)] = true;
            m.sections[i].heldBy = last;
        }
        const auto first =
            std::find_if(st.begin(), st.end(), [](const Station& s) { return s.playerStops(); });
        if (first == st.end()) {
            map::addError(m.diagnostics, "no-stopping-station", {m.path, 1, 1}, "",
                          st.empty() ? "no station is put on the line (Station['key'].Put)"
                                     : "the train stops at none of the stations: there is "
                                       "nowhere to start");
        } else {
            // The start time is the arrival of the first station the player stops at. Without one
            // it is the departure minus the stop duration (36000 - 30 = 35970), and without either
            // it is 0.
            m.startTime = first->arrival     ? *first->arrival
                          : first->departure ? *first->departure - first->stopDuration
                                             : 0.0;
        }
        m.presenceTime = 0.0;
        for (const Station& s : st) {
            // The presence time comes from the first station whose stop rule is not Pass, with the
            // same fallbacks as the start time.
            if (s.stopRule == StopRule::Pass) continue;
            m.presenceTime = s.arrival     ? *s.arrival
                             : s.departure ? *s.departure - s.stopDuration
                                           : 0.0;
            break;
        }
    }
};

}  // namespace

// Errors go into m.diagnostics, and the model built so far is returned early. The caller gets a
// RouteModel even when no map could be read.
RouteModel readMapRoute(const std::string& path, const ReadOptions& options) {
    namespace fs = std::filesystem;
    RouteModel m;
    m.path = path;
    m.seed = options.seed;
    m.initializeMode = 1;  // no statement sets it; the host's default
    // Every route starts with this section at 0, so the first Section.Begin gets index 1.
    m.sections.push_back(Section{0.0, SectionKind::IndexBased, {0, 4}, false, false, -1, {}});

    fs::path mapPath = sim::pathFromUtf8(path);
    const auto header = map::readHeader(mapPath);
    if (header && header->kind == "scenario") {
        const auto file = map::readTextFile(mapPath, path, "scenario", options, m.diagnostics);
        if (!file) return m;
        // strtod reads the version's leading number. A version it cannot parse gives 0 and is
        // read.
        if (std::strtod(file->header.version.c_str(), nullptr) > 2.0) {
            map::addError(m.diagnostics, "scenario-version", {path, 1, 1}, "",
                          "scenario files above version 2.00 are not read (this one is " +
                              file->header.version + ")");
            return m;
        }
        const map::ScenarioFile sc = map::readScenarioFile(*file, m.diagnostics);
        m.title = !sc.title.empty() ? sc.title : sc.routeTitle;
        for (const map::WeightedPath& v : sc.vehicles)
            m.notes.push_back("The scenario names the vehicle " + v.path +
                              " (not read: the simulator's train settings apply).");
        if (sc.routes.empty()) {
            map::addError(m.diagnostics, "scenario-no-route", {path, 1, 1}, "",
                          "the scenario names no map: add \"Route = map.txt\"");
            return m;
        }
        std::optional<std::size_t> chosen;
        // An explicit choice is an index from 0. routes is known to be non-empty here, so
        // routes[0] is valid for the error place.
        if (options.mapChoice) {
            if (*options.mapChoice < 0 ||
                static_cast<std::size_t>(*options.mapChoice) >= sc.routes.size()) {
                map::addError(m.diagnostics, "scenario-no-route", sc.routes[0].place, "",
                              "map entry " + std::to_string(*options.mapChoice) +
                                  " was asked for, but the scenario's Route entries count " +
                                  "from 0 to " + std::to_string(sc.routes.size() - 1));
                return m;
            }
            chosen = static_cast<std::size_t>(*options.mapChoice);
        } else {
            double total = 0;
            for (const map::WeightedPath& r : sc.routes) total += r.weight;
            // The draw uses the run's seed, so the same seed picks the same Route entry.
            // chooseWeighted returns nothing when no weight can be hit.
            RouteRandom random(options.seed);
            chosen = map::chooseWeighted(sc.routes, random.uniform() * total);
            if (!chosen) {
                map::addError(m.diagnostics, "scenario-bad-weights", sc.routes[0].place, "",
                              "every Route entry has weight 0: none can be chosen");
                return m;
            }
        }
        const map::WeightedPath& r = sc.routes[*chosen];
        // The map path is looked up relative to the scenario file's folder.
        const auto found = findFile(sim::pathFromUtf8(path).parent_path(), r.path);
        if (!found) {
            map::addError(m.diagnostics, "map-missing", r.place, "Route = " + r.path,
                          "the map \"" + r.path + "\" does not exist");
            return m;
        }
        mapPath = *found;
        m.notes.push_back("Map " + mapPath.generic_string() +
                          (sc.routes.size() > 1
                               ? " (Route entry " + std::to_string(*chosen) + " of " +
                                     std::to_string(sc.routes.size()) + ", seed " +
                                     std::to_string(options.seed) + ")."
                               : "."));
    }

    const auto file =
        map::readTextFile(mapPath, mapPath.generic_string(), "map", options, m.diagnostics);
    // Both an unreadable file and an unsupported version end the read before any statement is run.
    if (!file || !map::checkMapVersion(*file, m.diagnostics)) return m;
    m.format = "map " + file->header.version;

    // The map's folder is where includes and station lists are looked up.
    map::MapInterpreter interpreter(options, mapPath.parent_path(), m.diagnostics);
    interpreter.run(*file);
    // A missing station list is reported, but building goes on. Station statements are then
    // skipped in Builder.
    if (interpreter.stationLoads == 0)
        map::addError(m.diagnostics, "station-list-missing", {file->shown, 1, 1}, "",
                      "the map loads no station list (Station.Load): without one the host "
                      "builds no sections, beacons or stations");

    std::vector<MapStatement>& all = interpreter.statements;
    // stable_sort keeps file order among statements at equal distance. The beacon-before-section
    // check and the default section count depend on that order.
    std::stable_sort(all.begin(), all.end(), [](const MapStatement& a, const MapStatement& b) {
        return a.distance < b.distance;
    });
    // Builder fills m from the sorted statements, and the interpreter supplies the station table
    // and the Station.Load count.
    Builder{options, m, interpreter, {}, {}, 0}.build(all);
    warnIfNoPluginBeacons(m, file->shown);

    m.notes.push_back(
        options.holdLeadFromList
            ? "Held departure signals clear the station's stop duration before its departure "
              "time (the station list's rule)."
            : "Held departure signals clear 15 s before the departure time (the default; "
              "--hold-lead stop-time clears them the station's stop duration before it).");
    // This note records that beacon section offsets follow the option that counts later-written
    // sections at the same distance.
    if (options.beaconCountsLaterSections)
        m.notes.push_back(
            "A beacon's section offset counts every section at its distance, also those "
            "written after it.");
    return m;
}

}  // namespace tovrin::route
