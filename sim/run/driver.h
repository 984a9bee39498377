// The driver of a run: the scenario's actions at their times or points, each key let go
// after its hold, and while the automatic driver is on its handles, its waits for the
// departure times and its answers to the vigilance device.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "run/auto_driver.h"
#include "run/event_log.h"
#include "run/host_calls.h"
#include "run/stations.h"
#include "run/train_dynamics.h"
#include "scenario/scenario.h"

namespace tovrin::sim {

class Driver {
  public:
    Driver(const Scenario& scenario, const TrainDynamics& train);

    // Between a frame's Elapse and the next frame: keys whose hold is over are let go, the
    // actions that fall due are taken, then the automatic driver sets the handles.
    void betweenFrames(const Moment& now, const Stations& stations, HostCalls& host, EventLog& log);

  private:
    struct PendingKeyUp {
        int key;
        std::int32_t dueRunMs;
        std::uint64_t afterFrame;  // never in the frame that pressed it
    };

    void apply(const DriverAction& a, const Moment& now, HostCalls& host, EventLog& log);
    // The automatic driver presses key 2 (acknowledged at its release) once the vigilance
    // warning has shown for a driver's reaction time.
    void answerVigilance(const Moment& now, HostCalls& host, EventLog& log);

    // A station's departure time, before which the automatic driver does not leave it.
    struct Departure {
        double from = 0.0;  // where a stand counts as at the station
        double to = 0.0;
        std::int64_t timeMs = 0;  // time of day
    };
    // Whether the automatic driver waits for a departure time where the train stands.
    bool waitingToDepart(const Moment& now) const;

    const std::vector<DriverAction>& actions_;  // file order
    AutoDriver autoDriver_;
    bool autoOn_;
    bool stopAtStations_;
    bool acknowledgeVigilance_;
    std::optional<std::int32_t> warningSeenMs_;  // run time the vigilance warning was first seen
    std::vector<bool> done_;
    std::vector<PendingKeyUp> keyUps_;
    std::vector<Departure> departures_;
};

}  // namespace tovrin::sim
