/*
 * Plays the stations for the host frame by frame. start names each result and marks the stations
 * whose window ends before the start as done. doors then walks the stations that are not done, in
 * order, and acts on the doors of at most one of them per frame; arrive records a stop made within
 * the tolerance. Per-station State shares three things between these calls: whether a station is
 * done, whether its doors are open, and whether the current stand has already been judged. first_
 * skips the leading stations that are done. start must run before doors, because it sizes the
 * results that doors and arrive write.
 */
#include "run/stations.h"

#include <algorithm>
#include <cmath>

namespace tovrin::sim {

void Stations::start(double startLocation) {
    // state_ is already sized by the constructor; only the results are sized here.
    results_.resize(stations_.size());
    for (std::size_t i = 0; i < stations_.size(); ++i) {
        const TrackStation& s = stations_[i];
        StationResult& r = results_[i];
        r.name = s.name;
        r.stopPoint = s.stopPoint;
        // The widest side is reported, e.g. backward 2 and forward 5 give 5.
        r.tolerance = std::max(s.backward, s.forward);
        r.backward = s.backward;
        r.forward = s.forward;
        r.fromRoute = s.fromRoute;
        r.playerStops = s.playerStops;
        r.outcome = "not reached";
        // The comparison is strict, so a window ending exactly at the start is still played.
        if (s.windowTo < startLocation) {
            state_[i].done = true;
            r.outcome = "behind the start";
        }
    }
}

void Stations::arrive(std::size_t i, const Moment& now, double error, HostCalls& host,
                      EventLog& log) {
    State& ss = state_[i];
    const TrackStation& station = stations_[i];
    StationResult& r = results_[i];
    r.outcome = "stopped";
    // A stop judged at the first frame is the station the run starts at. It never sets
    // lastStationOpenRunMs_, so starting at the last station does not count as reaching it.
    if (now.frame == 0) r.origin = true;
    if (!station.opensDoors) {
        // A stop without doors: nothing for the plug-in, and nothing to wait for.
        ss.done = true;
        log.add(now, "station",
                station.name + formatNumber(": stopped %+.2f m from the stop point", error) +
                    " (no doors)");
        return;
    }
    host.openDoors();
    ss.open = true;
    ss.openRunMs = now.runMs;
    r.doorsOpened = true;
    r.openMs = now.timeMs;
    log.add(now, "doors",
            "opened at " + station.name + formatNumber(", stop error %+.2f m", error));
    if (i + 1 == stations_.size() && !r.origin) lastStationOpenRunMs_ = now.runMs;
}

void Stations::doors(const Moment& now, HostCalls& host, EventLog& log) {
    const bool standing = now.speed == 0.0;
    for (std::size_t i = first_; i < state_.size(); ++i) {
        State& ss = state_[i];
        const TrackStation& station = stations_[i];
        StationResult& r = results_[i];
        if (ss.done) {
            // first_ only moves past a leading run of done stations. A done station after one that
            // is not done is skipped each frame but stays in the loop.
            if (i == first_) ++first_;
            continue;
        }
        // The later stations are not looked at in this frame.
        if (station.windowFrom > now.location) break;  // not reached yet
        if (ss.open) {
            // Closed at the later of the departure time and the dwell after the doors opened;
            // at the end of a route's run the host leaves them open.
            if (!station.closesDoors) break;
            // For example, with a dwell of 20 s and doors opened at run time 5000 ms, the dwell is
            // over from run time 25000 ms. Closing also waits for any departure time.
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
            // While a station's doors are open, nothing past it is examined.
            break;
        }
        const double error = now.location - station.stopPoint;
        // Each stand is judged once: ss.standing stays set until the train moves again. A stand
        // past windowTo is not judged at all.
        if (station.playerStops && standing && !ss.standing && now.location <= station.windowTo) {
            ss.standing = true;
            r.stopError = error;
            // At the first frame the doors may not be shut yet, so a run starting within the
            // tolerance opens them anyway.
            if (inside(station, error) && (host.doorsClosed() || now.frame == 0)) {
                arrive(i, now, error, host, log);
            } else {
                r.outcome = "outside tolerance";
                log.add(now, "station",
                        station.name +
                            formatNumber(": stopped %+.2f m from the stop point", error) +
                            (station.backward == station.forward
                                 ? formatNumber(", outside the tolerance of %g m", station.forward)
                                 : formatNumber(", outside the tolerance of %g m short",
                                                station.backward) +
                                       formatNumber(" and %g m past", station.forward)) +
                            "; doors stay shut");
            }
            break;
        }
        // Moving clears the flag, so a later stand inside the window, e.g. after creeping up from
        // a stop out of tolerance, is judged again.
        if (!standing) ss.standing = false;
        if (!standing && now.location > station.windowTo) {
            ss.done = true;
            // An outcome of "stopped" or "outside tolerance" is kept when the train leaves. There
            // is no break here, so several stations can be passed in one frame.
            if (r.outcome == "not reached") {
                r.outcome = "passed";
                log.add(now, "station",
                        station.name + (station.playerStops
                                            ? ": passed without stopping"
                                            : ": passed (the train does not stop here)"));
            }
        }
    }
    // Only at the first frame: doors still open with no station holding them open are shut.
    if (now.frame == 0 && host.doorsClosed() == false &&
        !std::any_of(state_.begin(), state_.end(), [](const State& s) { return s.open; })) {
        host.closeDoors();
    }
}

std::optional<double> Stations::nextStopPoint(double location) const {
    for (std::size_t i = first_; i < state_.size(); ++i) {
        if (state_[i].done || state_[i].open || !stations_[i].playerStops) continue;
        const TrackStation& s = stations_[i];
        // With stopPoint 1000 and forward 3, a front at 1002 gets 1000; at 1004 the station is
        // skipped.
        if (s.stopPoint + s.forward >= location) return s.stopPoint;
    }
    return std::nullopt;
}

}  // namespace tovrin::sim
