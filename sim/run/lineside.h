// What the track tells the plug-in as the train runs: the beacons its front crosses, with the
// fields a route beacon takes from its section, and the aspect of the section it is in.
#pragma once

#include <optional>

#include "run/event_log.h"
#include "run/host_calls.h"
#include "run/signalling.h"
#include "run/track.h"

namespace tovrin::sim {

class Lineside {
  public:
    explicit Lineside(const Track& track) : track_(track) {}

    // The beacons the front crossed from one place to the next, in the order it met them:
    // going forward those after from up to to, going backward those before from down to to.
    // inclusiveFrom also takes those at from (the first frame of a run without a set-up move).
    // Distances are from the front at to.
    void beaconsCrossed(double from, double to, bool inclusiveFrom, const Moment& now,
                        const Signalling& signalling, HostCalls& host, EventLog& log) const;

    // SetSignal with the current section's aspect as if the train were not in it, when it
    // differs from the one sent last (the first time always).
    void sendAspect(const Moment& now, const Signalling& signalling, HostCalls& host,
                    EventLog& log);

  private:
    void deliver(const TrackBeacon& b, double front, const Moment& now,
                 const Signalling& signalling, HostCalls& host, EventLog& log) const;

    const Track& track_;
    std::optional<int> sentAspect_;
};

}  // namespace tovrin::sim
