// What the track tells the plug-in as the train runs: the beacons its front passes and the
// aspect of the signal ahead.
#pragma once

#include <optional>
#include <vector>

#include "run/event_log.h"
#include "run/host_calls.h"
#include "scenario/scenario.h"

namespace tovrin::sim {

class Lineside {
  public:
    Lineside(const std::vector<BeaconPlacement>& beacons,
             const std::vector<SignalPlacement>& signals)
        : beacons_(beacons), signals_(signals) {}

    // The beacons from one frame's location to the next: after from up to to, and at from too
    // in the first frame.
    void beaconsPassed(double from, double to, bool inclusiveFrom, const Moment& now,
                       HostCalls& host, EventLog& log) const;

    // The aspect of the first signal ahead of the front at this moment, sent when it differs
    // from the one sent last. Past the last signal its aspect stands.
    void signalAhead(const Moment& now, HostCalls& host, EventLog& log);

  private:
    const std::vector<BeaconPlacement>& beacons_;  // ascending by location
    const std::vector<SignalPlacement>& signals_;  // ascending by location
    std::optional<int> sentAspect_;
};

}  // namespace tovrin::sim
