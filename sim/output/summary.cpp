/*
 * Builds the run summary as one string from a RunResult: lines for the scenario, the time span
 * with frame count and end reason, distance and top speed, then one line per station, per
 * intervention and per alarm. The Interventions and Alarms headings always print and read " none"
 * when their lists are empty, while the Stations heading is left out entirely when there are no
 * stations. Times go through formatTimeOfDay and numbers through formatNumber with printf-style
 * formats.
 */
#include "output/summary.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "common/number_text.h"
#include "run/intervention_watch.h"
#include "scenario/scenario.h"

namespace tovrin::sim {
namespace {

// Literal text next to a number rides inside the format string, so each call yields one finished
// fragment and the long concatenations below stay short.
std::string f(const char* format, double v) { return formatNumber(format, v); }

std::string tod(std::int32_t ms) { return formatTimeOfDay(ms); }

}  // namespace

std::string brakeNotchText(int notch, int brakeNotches) {
    // Any notch above the count of service notches reads as the emergency one: with brakeNotches
    // 8, notch 8 gives "notch 8" and notch 9 gives "the emergency notch".
    return notch > brakeNotches ? "the emergency notch" : "notch " + std::to_string(notch);
}

std::string summaryText(const RunResult& r) {
    std::string s;
    s += "Scenario:   " + r.title + " (" + r.scenarioPath + ")\n";
    // The duration comes from the millisecond stamps, so startMs 36000000 and endMs 36030500 give
    // " (30.5 s, ". A single frame takes the singular "frame".
    s += "Time:       " + tod(r.startMs) + " to " + tod(r.endMs) +
         f(" (%.1f s, ", (r.endMs - r.startMs) / 1000.0) + std::to_string(r.frames) +
         (r.frames == 1 ? " frame); " : " frames); ") + r.endReason + "\n";
    s += "Distance:   " + f("%.1f m", r.distance) + f(" (from %.1f m", r.startLocation) +
         f(" to %.1f m)\n", r.endLocation);
    s += "Top speed:  " + f("%.1f km/h", r.topSpeed) + f(" at %.1f m\n", r.topSpeedLocation);

    if (!r.stations.empty()) {
        s += "Stations:\n";
        for (const StationResult& st : r.stations) {
            s += "  " + st.name + f(" (stop point %.1f m): ", st.stopPoint);
            // There are three cases. The origin station has no stop to judge. A station with a
            // measured stop error is checked against its tolerance. Any other station prints its
            // stored outcome text.
            if (st.origin) {
                s += "start of the run, doors open";
            } else if (st.stopError) {
                s += f("stop error %+.2f m", *st.stopError) + f(" (tolerance %g m)", st.tolerance);
                // The absolute error is compared, so overshoot and undershoot count alike: with a
                // tolerance of 0.5, an error of -0.30 is within and +0.60 is outside. The '+' flag
                // shows the sign either way.
                s += std::fabs(*st.stopError) <= st.tolerance ? ", within tolerance"
                                                              : ", outside tolerance";
                // Door times are optional and each is printed only when present, so a stop whose
                // doors never opened ends after the tolerance verdict.
                if (st.openMs) s += ", doors opened " + tod(*st.openMs);
                if (st.closeMs) s += ", closed " + tod(*st.closeMs);
            } else {
                s += st.outcome;
            }
            s += "\n";
        }
    }

    s += "Interventions (plug-in commands differing from the driver's handles):";
    if (r.interventions.empty()) s += " none";
    s += "\n";
    for (const Intervention& i : r.interventions) {
        s += "  " + tod(i.startMs) + " to " + tod(i.endMs) +
             f(" (%.1f s), ", (i.endMs - i.startMs) / 1000.0) + f("%.1f", i.startLocation) +
             f(" to %.1f m, ", i.endLocation) + f("%.1f", i.startSpeed) +
             f(" to %.1f km/h: ", i.endSpeed) + i.what;
        // Only brake interventions name the strongest notch reached; every other kind goes
        // straight from its name to the reason.
        if (i.what == "brake")
            s += " (up to " + brakeNotchText(i.strongestBrake, r.brakeNotches) + ")";
        s += " by " + reasonText(i) + "\n";
    }

    s += "Alarms:";
    if (r.alarms.empty()) s += " none";
    s += "\n";
    for (const AlarmRecord& a : r.alarms) {
        // The count takes the singular "time" only when it is exactly 1.
        s += "  " + a.name + " (sound " + std::to_string(a.sound) +
             "): " + std::to_string(a.starts) + (a.starts == 1 ? " time" : " times") +
             ", first at " + tod(a.firstMs) + f(", %.1f m\n", a.firstLocation);
    }
    return s;
}

}  // namespace tovrin::sim
