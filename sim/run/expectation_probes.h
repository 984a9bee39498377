// What a scenario's expectations need measured while the run goes on: the plug-in's emergency
// brake applications, panel and sound values at chosen moments, top speeds over stretches.
#pragma once

#include <vector>

#include "run/event_log.h"
#include "run/host_calls.h"
#include "run/run_result.h"
#include "run/simulation.h"

namespace tovrin::sim {

class ExpectationProbes {
  public:
    ExpectationProbes(const SimOptions& options, int emergencyNotch);

    // After a frame's Elapse.
    void observe(const Moment& now, const HandleCommand& command, const HostCalls& host) {
        const bool pluginEmergency =
            command.brake >= emergencyNotch_ && host.brake() < emergencyNotch_;
        if (pluginEmergency && !emergency_)
            emergencies_.push_back({now.timeMs, now.location, now.speed});
        emergency_ = pluginEmergency;
        if (active_) observeAsked(now, host);
    }

    void finish(RunResult& result);

  private:
    void observeAsked(const Moment& now, const HostCalls& host);

    int emergencyNotch_;
    bool emergency_ = false;
    bool active_;
    std::vector<ValueProbe> probes_;
    std::vector<SpeedStretch> stretches_;
    std::vector<ProbeReading> readings_;
    std::vector<StretchSpeed> speeds_;
    std::vector<EmergencyBrakeRecord> emergencies_;
};

}  // namespace tovrin::sim
