#include "run/intervention_watch.h"

#include <algorithm>
#include <string>

#include "run/reasons.h"

namespace tovrin::sim {

void InterventionWatch::close(EventLog& log) {
    if (!span_) return;
    Intervention& s = span_->span;
    s.reasons = reasonNames(span_->reasons);
    std::string why;
    for (const std::string& r : s.reasons) why += (why.empty() ? "" : ", ") + r;
    log.add(s.startMs, s.startLocation, "intervention",
            s.what + formatNumber(" for %.1f s", (s.endMs - s.startMs) / 1000.0) + ": " + why);
    interventions_.push_back(std::move(s));
    span_.reset();
}

void InterventionWatch::observe(const Moment& now, const HandleCommand& command,
                                const HandleCommand& previous, const HostCalls& host,
                                EventLog& log) {
    const char* what = nullptr;
    if (command.brake > host.brake())
        what = "brake";
    else if (command.brake < host.brake())
        what = "brake released";
    else if (command.power > host.power())
        what = "power";
    else if (command.power < host.power()) {
        // Power held off for a frame after a braking frame is the ordinary interlock of the
        // handles, not an intervention.
        const bool interlock = previous.brake != 0 && command.power == 0 && host.doorsClosed();
        if (!interlock) what = "power cut";
    }
    if (what == nullptr) {
        close(log);
        return;
    }
    const std::uint32_t reasons =
        interventionReasons(host.panel().data(), host.sound().data(), command,
                            {host.power(), host.brake(), brakeNotches_, host.doorsClosed()});
    if (span_ && span_->span.what != what) close(log);
    if (!span_) {
        span_.emplace();
        Intervention& s = span_->span;
        s.what = what;
        s.startMs = now.timeMs;
        s.startLocation = now.location;
        s.startSpeed = now.speed;
    }
    Intervention& s = span_->span;
    // A device that lets go darkens its lamp in the frame whose command it still shaped;
    // that last frame keeps the reasons already found.
    if (reasons != kUnexplained || span_->reasons == 0) span_->reasons |= reasons;
    s.endMs = now.timeMs;
    s.endLocation = now.location;
    s.endSpeed = now.speed;
    s.strongestBrake = std::max(s.strongestBrake, command.brake);
    ++s.frames;
}

}  // namespace tovrin::sim
