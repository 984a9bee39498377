/*
 * CheckedHost wraps a plug-in library and keeps a view of everything it has told the plug-in: the
 * vehicle spec, the settings and the handle positions. Each setter updates the view before
 * forwarding to the library. frame runs one Elapse on arrays prefilled with a sentinel, then
 * checks the command and arrays against the view, counting every violation but reporting only the
 * first five.
 */
#include "checked_host.h"

#include <gtest/gtest.h>

namespace tovrin::e2e {

void CheckedHost::setVehicleSpec(const VehicleSpec& spec) {
    view_.vehicleSpec(spec);
    lib_.setVehicleSpec(spec);
}

void CheckedHost::settings(int atcHalfBrake, int tendoBrake) {
    view_.atcHalfBrake = atcHalfBrake;
    view_.tendoBrake = tendoBrake;
}

void CheckedHost::setPower(int notch) {
    view_.powerHandle = notch;
    lib_.setPower(notch);
}

void CheckedHost::setBrake(int notch) {
    view_.brakeHandle = notch;
    lib_.setBrake(notch);
}

void CheckedHost::setReverser(int position) {
    view_.reverser = position;
    lib_.setReverser(position);
}

HandleCommand CheckedHost::frame(bool panelArray, bool soundArray) {
    // The sentinel marks every entry the plug-in leaves untouched, so the check can tell written
    // values from unwritten ones.
    panel.fill(check::kSentinel);
    sound.fill(check::kSentinel);
    int* p = panelArray ? panel.data() : nullptr;
    int* s = soundArray ? sound.data() : nullptr;
    const HandleCommand c = lib_.elapse(in, p, s);
    ++framesRun;
    const std::string failure = check::checkFrame(view_, c, p, s);
    // Every violation is counted, but only the first five become failures, so one broken run does
    // not flood the log.
    if (!failure.empty() && ++violations <= 5) {
        ADD_FAILURE() << "frame " << framesRun << " (time " << in.time << ", speed " << in.speed
                      << "):\n"
                      << failure;
    }
    return c;
}

}  // namespace tovrin::e2e
