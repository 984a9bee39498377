#include "scenario/beacon_warnings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>

#include "common/number_text.h"

namespace tovrin::sim {
namespace {

// The types the plug-in reads; it ignores every other.
constexpr int kTypesRead[] = {1,  2,  3,  4,  5,  7,  22,  31,  40,  41, 42,
                              43, 53, 54, 55, 60, 70, 100, 120, 200, 201};

bool typeIsRead(int type) {
    return std::find(std::begin(kTypesRead), std::end(kTypesRead), type) != std::end(kTypesRead);
}

// The TASC ignores a stop point less than this far ahead of the train when it takes it.
constexpr double kTascLeastDistance = 5.0;

std::string metres(double v) { return formatNumber("%.10g m", v); }

// Where the doors close with the train standing, in the order the train comes to them.
struct DoorClosing {
    double location;
    std::string where;
};

// The run's first door closing is at the start, before the train moves: in the first frame,
// or when the origin station's dwell is over. Then one at every station ahead.
std::vector<DoorClosing> doorClosings(const Scenario& s) {
    std::vector<DoorClosing> out{{s.start.location, "the start"}};
    for (const StationPlacement& st : s.stations) {
        const bool origin = std::fabs(s.start.location - st.location) <= st.tolerance;
        if (st.location > s.start.location && !origin)
            out.push_back({st.location, st.name + " (" + metres(st.location) + ")"});
    }
    return out;
}

std::optional<std::string> typeFourWarning(const BeaconPlacement& b) {
    // Whole-number division as the plug-in splits it; the position is in whole metres.
    const int position = b.optional / 100;
    if (position <= b.location) return std::nullopt;
    return "type 4: its position " + metres(position) + " (optional div 100) lies ahead of the " +
           "beacon: the plug-in drops a restriction whose position the train has not reached " +
           "when it takes it; write a position at or behind " + metres(b.location) +
           " (the restriction starts 300 m past the position)";
}

std::optional<std::string> typeTwoHundredWarning(const BeaconPlacement& b,
                                                 const std::vector<DoorClosing>& closings) {
    const double stopPoint = b.optional / 10;
    const auto next = std::find_if(closings.begin(), closings.end(),
                                   [&](const DoorClosing& c) { return c.location >= b.location; });
    if (next == closings.end())
        return "type 200: its stop point " + metres(stopPoint) +
               " is taken at the next door closing, and no station follows the beacon: the TASC "
               "never takes it";
    if (stopPoint - next->location >= kTascLeastDistance) return std::nullopt;
    return "type 200: its stop point " + metres(stopPoint) +
           " is taken only at the next door closing, at " + next->where + ", and lies " +
           (stopPoint < next->location
                ? std::string("behind it")
                : "less than " + metres(kTascLeastDistance) + " ahead of it") +
           ": the TASC ignores it; a stop's beacon belongs before the door closing at the stop "
           "before (in or before its platform)";
}

}  // namespace

std::vector<BeaconWarning> beaconWarnings(const Scenario& scenario) {
    const std::vector<DoorClosing> closings = doorClosings(scenario);
    std::vector<BeaconWarning> out;
    for (const BeaconPlacement& b : scenario.beacons) {
        std::optional<std::string> message;
        if (!typeIsRead(b.type)) {
            message = "type " + std::to_string(b.type) +
                      " is not one the plug-in reads: the beacon has no effect";
        } else if (b.type == 4) {
            message = typeFourWarning(b);
        } else if (b.type == 200 && b.location >= scenario.start.location) {
            message = typeTwoHundredWarning(b, closings);
        } else if ((b.type == 54 || b.type == 55) && b.location == scenario.start.location) {
            // Delivered in the first frame, before the plug-in has been told any speed.
            message = "type " + std::to_string(b.type) +
                      " at the start location: delivered before the train has moved, and the "
                      "plug-in ignores it at a standstill";
        }
        if (message) out.push_back({b.line, b.location, b.type, *message});
    }
    std::stable_sort(out.begin(), out.end(), [](const BeaconWarning& x, const BeaconWarning& y) {
        return x.line < y.line;
    });
    return out;
}

std::size_t warnAboutBeacons(const Scenario& scenario, std::FILE* err) {
    const std::vector<BeaconWarning> warnings = beaconWarnings(scenario);
    for (const BeaconWarning& w : warnings) {
        std::fprintf(err, "tovrin-sim: warning: %s:%d: beacon at %s: %s\n", scenario.path.c_str(),
                     w.line, metres(w.location).c_str(), w.message.c_str());
    }
    return warnings.size();
}

}  // namespace tovrin::sim
