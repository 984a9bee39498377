#include "run/lineside.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "output/beacon_text.h"

namespace tovrin::sim {

void Lineside::beaconsPassed(double from, double to, bool inclusiveFrom, const Moment& now,
                             HostCalls& host, EventLog& log) const {
    if (!(to > from) && !inclusiveFrom) return;
    const auto& bs = beacons_;
    auto it =
        inclusiveFrom
            ? std::lower_bound(bs.begin(), bs.end(), from,
                               [](const BeaconPlacement& b, double x) { return b.location < x; })
            : std::upper_bound(bs.begin(), bs.end(), from,
                               [](double x, const BeaconPlacement& b) { return x < b.location; });
    for (; it != bs.end() && it->location <= to; ++it) {
        host.setBeaconData(*it);
        char buf[160];
        std::snprintf(buf, sizeof buf, "; signal %d, distance %g, optional %d", it->signal,
                      static_cast<double>(it->distance), it->optional);
        log.add(now, "beacon", beaconText(it->type, it->signal, it->distance, it->optional) + buf);
    }
}

void Lineside::signalAhead(const Moment& now, HostCalls& host, EventLog& log) {
    const auto& sg = signals_;
    const auto it =
        std::upper_bound(sg.begin(), sg.end(), now.location,
                         [](double x, const SignalPlacement& s) { return x < s.location; });
    if (it == sg.end()) return;  // past the last signal: the last aspect stands
    int aspect = it->aspect;
    for (const AspectChange& c : it->changes) {
        if (c.atMs <= now.runMs) aspect = c.aspect;
    }
    if (sentAspect_ && *sentAspect_ == aspect) return;
    sentAspect_ = aspect;
    host.setSignal(aspect);
    log.add(now, "signal",
            "aspect " + std::to_string(aspect) + formatNumber(" (signal at %g m)", it->location));
}

}  // namespace tovrin::sim
