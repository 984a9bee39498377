/*
 * Turns the per-frame differences between the plug-in's commands and the host's handle positions
 * into intervention spans, merges short repeats and logs them. observe runs once per frame. It
 * classifies the difference, asks interventionReasons why, and then either extends the open span
 * in span_ or closes it and opens a new one. close turns the gathered reason bits into names, then
 * folds the span into the last stored one or appends it. finish closes whatever is still open and
 * writes every stored span to the event log, and take moves the stored list out.
 */
#include "run/intervention_watch.h"

#include <algorithm>
#include <string>

#include "run/reasons.h"

namespace tovrin::sim {

std::string reasonText(const Intervention& span) {
    // Merged spans get a count prefix: a count of 3 with reasons {"TASC", "ATO"} gives "3 × TASC,
    // ATO", while a single span starts directly with its first reason.
    std::string why = span.count > 1 ? std::to_string(span.count) + " × " : "";
    for (std::size_t i = 0; i < span.reasons.size(); ++i)
        why += (i == 0 ? "" : ", ") + span.reasons[i];
    return why;
}

void InterventionWatch::close() {
    if (!span_) return;
    Intervention& s = span_->span;
    s.reasons = reasonNames(span_->reasons);
    const bool isShort = s.endMs - s.startMs < kShortMs;
    // A merge needs this span and the stored one both to be short, of the same kind and the same
    // reasons, with the gap under kShortMs. For example, if the last span ends at 5000 and this
    // one runs from 5600 to 6200, the gap and the length are both 600, so they merge.
    if (isShort && lastMergeable_) {
        Intervention& last = interventions_.back();
        if (last.what == s.what && last.reasons == s.reasons && s.startMs - last.endMs < kShortMs) {
            last.endMs = s.endMs;
            last.endLocation = s.endLocation;
            last.endSpeed = s.endSpeed;
            last.strongestBrake = std::max(last.strongestBrake, s.strongestBrake);
            last.frames += s.frames;
            ++last.count;
            span_.reset();
            return;
        }
    }
    interventions_.push_back(std::move(s));
    // After a merge the early return leaves lastMergeable_ true; a long span stored here stops the
    // next short one from merging into it.
    lastMergeable_ = isShort;
    span_.reset();
}

void InterventionWatch::finish(EventLog& log) {
    close();
    for (const Intervention& s : interventions_) {
        log.add(s.startMs, s.startLocation, "intervention",
                s.what + formatNumber(" for %.1f s", (s.endMs - s.startMs) / 1000.0) + ": " +
                    reasonText(s));
    }
}

void InterventionWatch::observe(const Moment& now, const HandleCommand& command,
                                const HandleCommand& previous, const HostCalls& host) {
    const char* what = nullptr;
    // Brake is tested before power, so a frame that differs in both is classed by its brake alone.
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
        close();
        return;
    }
    const std::uint32_t reasons =
        interventionReasons(host.panel().data(), host.sound().data(), command,
                            {host.power(), host.brake(), brakeNotches_, host.doorsClosed()});
    // A change of kind ends the open span first, so this frame's reasons start the new span.
    if (span_ && span_->span.what != what) close();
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
