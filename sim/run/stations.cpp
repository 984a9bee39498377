#include "run/stations.h"

#include <algorithm>
#include <cmath>

namespace tovrin::sim {

void Stations::start(double startLocation) {
    results_.resize(placements_.size());
    for (std::size_t i = 0; i < placements_.size(); ++i) {
        const StationPlacement& s = placements_[i];
        StationResult& r = results_[i];
        r.name = s.name;
        r.stopPoint = s.location;
        r.tolerance = s.tolerance;
        r.outcome = "not reached";
        if (s.location + s.window < startLocation) {
            state_[i].done = true;
            r.outcome = "behind the start";
        }
    }
}

void Stations::doors(const Moment& now, HostCalls& host, EventLog& log) {
    const bool standing = now.speed == 0.0;
    for (std::size_t i = first_; i < state_.size(); ++i) {
        State& ss = state_[i];
        const StationPlacement& station = placements_[i];
        StationResult& r = results_[i];
        if (ss.done) {
            if (i == first_) ++first_;
            continue;
        }
        if (station.location - station.window > now.location) break;  // not reached yet
        if (ss.open) {
            const bool dwellOver =
                now.runMs - ss.openRunMs >= std::llround(station.dwellS * 1000.0);
            const bool departureDue = !station.departureMs || now.timeMs >= *station.departureMs;
            if (dwellOver && departureDue) {
                host.closeDoors();
                ss.open = false;
                ss.done = true;
                r.closeMs = now.timeMs;
                log.add(now, "doors", "closed at " + station.name);
            }
            break;
        }
        const double error = now.location - station.location;
        if (standing && !ss.standing && std::fabs(error) <= station.window) {
            ss.standing = true;
            r.stopError = error;
            if (std::fabs(error) <= station.tolerance && (host.doorsClosed() || now.frame == 0)) {
                host.openDoors();
                ss.open = true;
                ss.openRunMs = now.runMs;
                r.doorsOpened = true;
                r.openMs = now.timeMs;
                r.outcome = "stopped";
                if (now.frame == 0) r.origin = true;
                log.add(now, "doors",
                        "opened at " + station.name + formatNumber(", stop error %+.2f m", error));
                if (i + 1 == placements_.size() && !r.origin) lastStationOpenRunMs_ = now.runMs;
            } else {
                r.outcome = "outside tolerance";
                log.add(now, "station",
                        station.name +
                            formatNumber(": stopped %+.2f m from the stop point", error) +
                            formatNumber(", outside the tolerance of %g m; doors stay shut",
                                         station.tolerance));
            }
            break;
        }
        if (!standing) ss.standing = false;
        if (!standing && now.location > station.location + station.window) {
            ss.done = true;
            if (r.outcome == "not reached") {
                r.outcome = "passed";
                log.add(now, "station", station.name + ": passed without stopping");
            }
        }
    }
    if (now.frame == 0 && host.doorsClosed() == false &&
        !std::any_of(state_.begin(), state_.end(), [](const State& s) { return s.open; })) {
        host.closeDoors();
    }
}

std::optional<double> Stations::nextStopPoint(double location) const {
    for (std::size_t i = first_; i < state_.size(); ++i) {
        if (state_[i].done || state_[i].open) continue;
        const StationPlacement& s = placements_[i];
        if (s.location + s.tolerance >= location) return s.location;
    }
    return std::nullopt;
}

}  // namespace tovrin::sim
