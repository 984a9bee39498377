// The stations as the host plays them: doors opened at a stand within the stop point's
// tolerance, closed after the dwell and departure time (never at the end of a route's run);
// misses and passes reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "run/event_log.h"
#include "run/host_calls.h"
#include "run/run_result.h"
#include "run/track.h"

namespace tovrin::sim {

class Stations {
  public:
    explicit Stations(const std::vector<TrackStation>& stations)
        : stations_(stations), state_(stations.size()) {}

    // The results named and placed; the stations behind the start are done with.
    void start(double startLocation);

    // Before the frame's SetSignal: the doors of the station the train stands at, or the
    // stations it has passed. At the first frame the doors are shut unless the run starts at a
    // station.
    void doors(const Moment& now, HostCalls& host, EventLog& log);

    // The stop point of the next station the train stops at, not yet done with, whose
    // tolerance the front has not passed.
    std::optional<double> nextStopPoint(double location) const;

    // Run time at which the doors opened at the last station (not where the run started);
    // -1 until then.
    std::int32_t lastStationOpenRunMs() const { return lastStationOpenRunMs_; }

    std::vector<StationResult> takeResults() { return std::move(results_); }

  private:
    struct State {
        bool done = false;
        bool open = false;
        bool standing = false;
        std::int32_t openRunMs = 0;
    };

    // A stand here counts as a stop within the tolerance: strictly inside the route's stop
    // zone as the host tests it, within a [[station]]'s tolerance either side.
    static bool inside(const TrackStation& s, double error) {
        return s.fromRoute ? error > -s.backward && error < s.forward
                           : error >= -s.backward && error <= s.forward;
    }
    void arrive(std::size_t i, const Moment& now, double error, HostCalls& host, EventLog& log);

    const std::vector<TrackStation>& stations_;
    std::vector<State> state_;
    std::vector<StationResult> results_;
    std::size_t first_ = 0;  // stations before it are done with
    std::int32_t lastStationOpenRunMs_ = -1;
};

}  // namespace tovrin::sim
