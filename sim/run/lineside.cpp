#include "run/lineside.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "output/beacon_text.h"

namespace tovrin::sim {

// Several beacons crossed in one frame go out in the order of their positions. The host
// fires them block by block, a block's beacons that refer to a section in it first, so that
// in a few corners (a beacon and a section reference within one block length) its order
// differs; this simplification is deliberate.
void Lineside::beaconsCrossed(double from, double to, bool inclusiveFrom, const Moment& now,
                              const Signalling& signalling, HostCalls& host, EventLog& log) const {
    const auto& bs = track_.beacons;
    const auto before = [](const TrackBeacon& b, double x) { return b.position < x; };
    const auto after = [](double x, const TrackBeacon& b) { return x < b.position; };
    if (to > from || (inclusiveFrom && to == from)) {
        auto it = inclusiveFrom ? std::lower_bound(bs.begin(), bs.end(), from, before)
                                : std::upper_bound(bs.begin(), bs.end(), from, after);
        for (; it != bs.end() && it->position <= to; ++it)
            deliver(*it, to, now, signalling, host, log);
    } else if (to < from) {
        // Backward: from > position >= to, nearest first.
        auto it = std::lower_bound(bs.begin(), bs.end(), from, before);
        while (it != bs.begin()) {
            --it;
            if (it->position < to) break;
            deliver(*it, to, now, signalling, host, log);
        }
    }
}

void Lineside::deliver(const TrackBeacon& b, double front, const Moment& now,
                       const Signalling& signalling, HostCalls& host, EventLog& log) const {
    int signal = b.signal;
    float distance = b.distance;
    std::string from;
    if (b.fromRoute) {
        const int s = b.section == route::kFirstRedAhead ? signalling.firstRedAhead() : b.section;
        if (s < 0) {
            // No red section ahead: the host's largest double, which is infinite as a float.
            signal = 0;
            distance = std::numeric_limits<float>::infinity();
            from = "; no red section ahead";
        } else {
            signal = signalling.beaconAspect(s);
            distance =
                static_cast<float>(track_.sections[static_cast<std::size_t>(s)].position - front);
            from = "; from section " + std::to_string(s);
        }
    }
    host.setBeaconData(b.type, signal, distance, b.data);
    char buf[160];
    std::snprintf(buf, sizeof buf, "; signal %d, distance %g, optional %d", signal,
                  static_cast<double>(distance), b.data);
    log.add(now, "beacon", beaconText(b.type, signal, distance, b.data) + buf + from);
}

void Lineside::sendAspect(const Moment& now, const Signalling& signalling, HostCalls& host,
                          EventLog& log) {
    const int aspect = signalling.signalAspect();
    if (sentAspect_ && *sentAspect_ == aspect) return;
    sentAspect_ = aspect;
    host.setSignal(aspect);
    const int s = signalling.current();
    log.add(now, "signal",
            "aspect " + std::to_string(aspect) + " (section " + std::to_string(s) +
                formatNumber(" from %g m)", track_.sections[static_cast<std::size_t>(s)].position));
}

}  // namespace tovrin::sim
