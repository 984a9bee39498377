/*
 * Measures what the scenario's expectations ask for. Each value probe reads one panel or sound
 * entry the first time its run time or point is reached. Each speed stretch keeps the highest
 * absolute speed seen inside its bounds, with that speed's time and place. finish moves these
 * records and the emergency records into the result.
 */
#include "run/expectation_probes.h"

#include <cmath>
#include <utility>

namespace tovrin::sim {

// active_ is false when neither probes nor stretches are asked for, so observe skips observeAsked
// entirely.
ExpectationProbes::ExpectationProbes(const SimOptions& options, int emergencyNotch)
    : emergencyNotch_(emergencyNotch),
      active_(!options.probes.empty() || !options.speedStretches.empty()),
      probes_(options.probes),
      stretches_(options.speedStretches),
      readings_(options.probes.size()),
      speeds_(options.speedStretches.size()) {}

void ExpectationProbes::observeAsked(const Moment& now, const HostCalls& host) {
    for (std::size_t i = 0; i < probes_.size(); ++i) {
        ProbeReading& r = readings_[i];
        if (r.reached) continue;
        const ValueProbe& p = probes_[i];
        // A probe without atRunMs is due by location, so it must then have one.
        const bool due = p.atRunMs ? now.runMs >= *p.atRunMs : now.location >= *p.location;
        if (!due) continue;
        r.reached = true;
        r.value = (p.sound ? host.sound() : host.panel())[static_cast<std::size_t>(p.index)];
        r.timeMs = now.timeMs;
        r.location = now.location;
    }
    const double speed = std::fabs(now.speed);
    for (std::size_t i = 0; i < stretches_.size(); ++i) {
        const SpeedStretch& s = stretches_[i];
        if (now.location < s.from || now.location > s.to) continue;
        StretchSpeed& v = speeds_[i];
        // Inside a stretch, the first frame sets the record even at a stand, and later frames
        // replace it only with a higher speed. For example, 0, 40, then 35 km/h keeps 40 with its
        // time and place.
        if (!v.entered || speed > v.topSpeed) {
            v.entered = true;
            v.topSpeed = speed;
            v.timeMs = now.timeMs;
            v.location = now.location;
        }
    }
}

void ExpectationProbes::finish(RunResult& result) {
    result.emergencyBrakes = std::move(emergencies_);
    result.probeReadings = std::move(readings_);
    result.stretchSpeeds = std::move(speeds_);
}

}  // namespace tovrin::sim
