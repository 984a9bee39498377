/*
 * Judges a finished run against a scenario's expectations and formats the verdict as text.
 * requestMeasurements must run on the same scenario before the simulation: it queues one probe per
 * panel or sound expectation and one speed stretch per max-speed expectation, in expectation
 * order. checkExpectations later walks the expectations in that same order, taking the run's
 * probeReadings and stretchSpeeds one by one through two counters, so the two lists only line up
 * when both calls see the same expectations. Implicit stop results for the stations the run should
 * stop at come first, then one result per written expectation; failedCount and expectationText
 * summarize them.
 */
#include "verdict/expectations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "common/number_text.h"
#include "run/alarm_watch.h"

namespace tovrin::sim {
namespace {

// Formats one value per call, which is why two-number texts chain fmt calls.
std::string fmt(const char* format, double v) { return formatNumber(format, v); }

// times(1) gives "1 time", times(3) gives "3 times".
std::string times(int n) { return std::to_string(n) + (n == 1 ? " time" : " times"); }

std::string place(std::int32_t timeMs, double location) {
    return formatTimeOfDay(timeMs) + fmt(", %.1f m", location);
}

// A missing bound leaves that side open and both bounds are inclusive: from 100 to 200 takes 100
// and 200 but not 200.1.
bool inStretch(const Expectation& e, double location) {
    return (!e.from || location >= *e.from) && (!e.to || location <= *e.to);
}

// Appended to a description; empty when the expectation has neither bound.
std::string stretchText(const Expectation& e) {
    if (e.from && e.to) return fmt(" from %g", *e.from) + fmt(" to %g m", *e.to);
    if (e.from) return fmt(" from %g m on", *e.from);
    if (e.to) return fmt(" up to %g m", *e.to);
    return "";
}

// "no X", "X", "X 2 times" for an expectation about how often something happened.
std::string countedText(const Expectation& e, const std::string& what) {
    // A count of zero reads "no X" rather than "X 0 times".
    if (e.count && *e.count == 0) return "no " + what;
    if (e.count) return what + " " + times(*e.count);
    return what;
}

// With a count the number must match exactly, so a count of 2 fails on 3; without one, any
// occurrence passes.
bool countPasses(const Expectation& e, int n) { return e.count ? n == *e.count : n >= 1; }

// tolerance: the expectation's own, either side; none: the station's (a route's stop point
// has one short of it and one past it).
ExpectationResult stopResult(const StationResult& st, std::optional<double> tolerance) {
    // With its own tolerance of 5 m a stop error of -3.2 passes and +5.1 fails; a route station
    // without one is judged by withinTolerance against its backward and forward zone.
    ExpectationResult r;
    r.kind = "stop";
    const bool ownZone = !tolerance && st.fromRoute;
    r.description = "stop at " + st.name + fmt(" (%.1f m)", st.stopPoint) +
                    (ownZone ? fmt(" within -%g", st.backward) + fmt("/+%g m", st.forward)
                             : fmt(" within %g m", tolerance.value_or(st.tolerance)));
    // A run that starts at the station with the doors open passes without a stop error.
    if (st.origin) {
        r.passed = true;
        r.measured = "the run started here with the doors open";
        return r;
    }
    if (st.stopError) {
        r.value = *st.stopError;
        r.passed = ownZone ? st.withinTolerance(*st.stopError)
                           : std::fabs(*st.stopError) <= tolerance.value_or(st.tolerance);
        r.measured = fmt("stop error %+.2f m", *st.stopError);
        return r;
    }
    // Neither origin nor stop error: passed is left as the result's default and the outcome is
    // shown, with "passed" spelled out.
    r.measured = st.outcome == "passed" ? "passed without stopping" : st.outcome;
    return r;
}

// Returns the first station with that name, or nullptr when none has it.
const StationResult* stationNamed(const RunResult& result, const std::string& name) {
    for (const StationResult& st : result.stations)
        if (st.name == name) return &st;
    return nullptr;
}

// probe and stretch index res.probeReadings and res.stretchSpeeds; only the Panel/Sound and
// MaxSpeed cases advance them, matching what requestMeasurements pushed.
ExpectationResult check(const Expectation& e, const Scenario& sc, const RunResult& res,
                        std::size_t& probe, std::size_t& stretch) {
    ExpectationResult r;
    r.kind = e.kindName;
    r.line = e.line;
    switch (e.kind) {
        case ExpectKind::Stop: {
            const StationResult* st = stationNamed(res, e.station);
            // stopResult builds a fresh result, so kind and line are set again afterwards.
            r = stopResult(*st, e.tolerance);
            r.kind = e.kindName;
            r.line = e.line;
            return r;
        }
        case ExpectKind::EmergencyBrake: {
            r.description = countedText(e, "emergency brake by the plug-in") + stretchText(e);
            int n = 0;
            const EmergencyBrakeRecord* first = nullptr;
            // Records are counted by their location; first is the earliest in list order that
            // falls in the stretch.
            for (const EmergencyBrakeRecord& b : res.emergencyBrakes) {
                if (!inStretch(e, b.location)) continue;
                if (n++ == 0) first = &b;
            }
            r.value = n;
            r.passed = countPasses(e, n);
            r.measured = n == 0 ? "none"
                                : times(n) + ", first at " + place(first->timeMs, first->location) +
                                      fmt(", %.1f km/h", std::fabs(first->speed));
            return r;
        }
        case ExpectKind::MaxSpeed: {
            r.description = fmt("speed at most %g km/h", e.maxSpeed) + stretchText(e);
            // at throws std::out_of_range when the run holds fewer stretch speeds than there are
            // MaxSpeed expectations.
            const StretchSpeed& v = res.stretchSpeeds.at(stretch++);
            if (!v.entered) {
                r.measured = "the train was never on this stretch";
                return r;
            }
            r.value = v.topSpeed;
            // The 1e-9 slack lets a top speed equal to the limit pass despite rounding.
            r.passed = v.topSpeed <= e.maxSpeed + 1e-9;
            r.measured =
                fmt("top speed %.1f km/h", v.topSpeed) + " at " + place(v.timeMs, v.location);
            return r;
        }
        case ExpectKind::Intervention: {
            const std::string what =
                e.reason.empty() ? std::string("intervention") : "intervention by " + e.reason;
            r.description = countedText(e, what) + stretchText(e);
            int n = 0;
            const Intervention* first = nullptr;
            // Interventions are placed by where they started; with a reason asked, it must be
            // among the intervention's reasons.
            for (const Intervention& i : res.interventions) {
                if (!inStretch(e, i.startLocation)) continue;
                if (!e.reason.empty() &&
                    std::find(i.reasons.begin(), i.reasons.end(), e.reason) == i.reasons.end())
                    continue;
                if (n++ == 0) first = &i;
            }
            r.value = n;
            r.passed = countPasses(e, n);
            r.measured = n == 0 ? "none"
                                : times(n) + ", first " + first->what + " at " +
                                      place(first->startMs, first->startLocation);
            // Only when no reason was asked are all reasons of the first intervention listed, as "
            // by A, B".
            if (n > 0 && e.reason.empty()) {
                std::string why;
                for (const std::string& w : first->reasons) why += (why.empty() ? "" : ", ") + w;
                r.measured += " by " + why;
            }
            return r;
        }
        case ExpectKind::Alarm: {
            std::string name = "alarm";
            // The last watched alarm with a matching sound gives the name; with no match it stays
            // "alarm".
            for (const AlarmRecord& a : AlarmWatch::watched())
                if (a.sound == e.alarmSound) name = a.name;
            r.description = countedText(e, name);
            int n = 0;
            const AlarmRecord* first = nullptr;
            // A negative alarmSound takes every alarm; first is the earliest by firstMs, and n
            // sums starts, so one record with 3 starts counts 3.
            for (const AlarmRecord& a : res.alarms) {
                if (e.alarmSound >= 0 && a.sound != e.alarmSound) continue;
                if (first == nullptr || a.firstMs < first->firstMs) first = &a;
                n += a.starts;
            }
            r.value = n;
            r.passed = countPasses(e, n);
            r.measured = n == 0 ? "never sounded"
                                : "sounded " + times(n) + ", first " +
                                      (e.alarmSound < 0 ? first->name + " " : "") + "at " +
                                      place(first->firstMs, first->firstLocation);
            return r;
        }
        case ExpectKind::Panel:
        case ExpectKind::Sound: {
            const std::string entry =
                (e.kind == ExpectKind::Panel ? "panel " : "sound ") + std::to_string(e.index);
            // atMs is relative to the run's start; without it, location is dereferenced, so one of
            // the two must be set.
            const std::string when = e.atMs ? " at " + formatTimeOfDay(sc.run.startTimeMs + *e.atMs)
                                            : fmt(" at %g m", *e.location);
            r.description = entry + " = " + std::to_string(e.value) + when;
            const ProbeReading& p = res.probeReadings.at(probe++);
            if (!p.reached) {
                r.measured = e.atMs ? "the run ended before that time"
                                    : "the train never reached that point";
                return r;
            }
            r.value = p.value;
            r.passed = p.value == e.value;
            r.measured =
                entry + " = " + std::to_string(p.value) + " at " + place(p.timeMs, p.location);
            return r;
        }
        case ExpectKind::EndsAtLastStop: {
            const StationResult* last = nullptr;
            // The last station in list order that is not behind the start, whatever its own
            // outcome.
            for (const StationResult& st : res.stations)
                if (st.outcome != "behind the start") last = &st;
            r.description = "the run ends at the last stop";
            if (last == nullptr) {
                r.measured = "every station is behind the start";
                return r;
            }
            r.description += " (" + last->name + ")";
            r.value = res.endLocation - last->stopPoint;
            // Passes only if the doors opened there, it is not the origin and the end lies within
            // its tolerance either side: with 2 m, ending 1.5 m past passes.
            r.passed = last->doorsOpened && !last->origin &&
                       std::fabs(res.endLocation - last->stopPoint) <= last->tolerance;
            r.measured = fmt("ended at %.1f m", res.endLocation) +
                         fmt(" (%+.2f m from the stop point", res.endLocation - last->stopPoint) +
                         (last->doorsOpened && !last->origin ? ", doors opened"
                                                             : ", doors not opened there") +
                         "): " + res.endReason;
            return r;
        }
    }
    return r;
}

}  // namespace

void requestMeasurements(const Scenario& scenario, SimOptions& options) {
    // A missing bound becomes plus or minus the largest double so the stretch is open on that
    // side.
    constexpr double kWhole = std::numeric_limits<double>::max();
    for (const Expectation& e : scenario.expectations) {
        if (e.kind == ExpectKind::Panel || e.kind == ExpectKind::Sound)
            options.probes.push_back({e.kind == ExpectKind::Sound, e.index, e.atMs, e.location});
        if (e.kind == ExpectKind::MaxSpeed)
            options.speedStretches.push_back({e.from.value_or(-kWhole), e.to.value_or(kWhole)});
    }
}

std::vector<ExpectationResult> checkExpectations(const Scenario& scenario,
                                                 const RunResult& result) {
    std::vector<ExpectationResult> out;
    // The run's stations are the route's and the scenario's in the order of the line; the
    // scenario's among them keep their own order.
    std::size_t own = 0;
    // own counts the scenario stations used so far; the loop stops once the results hold more
    // non-route stations than the scenario lists.
    for (const StationResult& st : result.stations) {
        // A route's stations past the end of the stretch run are not the run's to stop at.
        const bool pastTheEnd =
            scenario.run.endLocation && st.stopPoint > *scenario.run.endLocation;
        // A route station is expected when the run expects stops, the player stops there, and it
        // is not past the run's end.
        bool expected = scenario.run.expectStops && st.playerStops && !pastTheEnd;
        if (!st.fromRoute) {
            if (own >= scenario.stations.size()) break;
            // A scenario station's own expectStop overrides the run's default.
            expected = scenario.stations[own++].expectStop.value_or(scenario.run.expectStops);
        }
        if (!expected) continue;
        if (st.origin || st.outcome == "behind the start") continue;
        const bool explicitly = std::any_of(
            scenario.expectations.begin(), scenario.expectations.end(), [&](const Expectation& e) {
                return e.kind == ExpectKind::Stop && e.station == st.name;
            });
        // A station named by a Stop expectation is judged there, with that expectation's
        // tolerance, and not a second time here.
        if (explicitly) continue;
        out.push_back(stopResult(st, std::nullopt));
    }
    std::size_t probe = 0;
    std::size_t stretch = 0;
    for (const Expectation& e : scenario.expectations)
        out.push_back(check(e, scenario, result, probe, stretch));
    return out;
}

std::string expectationSource(const ExpectationResult& result) {
    // A line of 0 marks an implicit expectation.
    if (result.line > 0) return "line " + std::to_string(result.line);
    return result.kind == "stop" ? "every station" : "the whole line";
}

std::size_t failedCount(const std::vector<ExpectationResult>& results) {
    return static_cast<std::size_t>(std::count_if(
        results.begin(), results.end(), [](const ExpectationResult& r) { return !r.passed; }));
}

std::string expectationText(const std::vector<ExpectationResult>& results, bool failedOnly) {
    const std::size_t failed = failedCount(results);
    // Nothing to report gives an empty string, as does failedOnly with no failures.
    if (results.empty() || (failedOnly && failed == 0)) return "";
    std::string s = "Expectations: " + std::to_string(results.size() - failed) + " passed, " +
                    std::to_string(failed) + " failed\n";
    for (const ExpectationResult& r : results) {
        if (failedOnly && r.passed) continue;
        // Both tags have the same width so the sources line up.
        s += r.passed ? "  passed  " : "  FAILED  ";
        s += expectationSource(r) + ": ";
        s += r.description + ": " + r.measured + "\n";
    }
    return s;
}

}  // namespace tovrin::sim
