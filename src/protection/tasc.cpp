#include "protection/tasc.h"

#include <algorithm>
#include <cstdint>

#include "common/numeric.h"

namespace tovrin {
namespace {

// Above this speed the control uses its high-speed parameters.
constexpr double kHighSpeed = 20.0;
// Stopping distance in metres at 1 km/h/s is v² / 7.2.
constexpr double kDistanceFactor = 7.2;
// Braking starts once the stopping distance at this deceleration exceeds the distance left.
constexpr double kStartDeceleration = 1.5;
// The full service brake is requested once even this deceleration would overrun.
constexpr double kOverrunDeceleration = 2.6;
// A train that is not decelerating is given an almost infinite stopping distance.
constexpr double kNoDeceleration = 0.00001;
constexpr int kHoldingNotch = 2;
constexpr std::uint32_t kDisplayFrames = 6;

}  // namespace

void Tasc::setTarget(int location) {
    announcedPoint = location;
    targetPending = 1;
}

void Tasc::onDoorClose(double location) {
    braking = false;
    notch = 0;
    if (targetPending != 0) {
        isActive = true;
        targetPending = 0;
    }
    if (isActive) stopPoint = announcedPoint;
    // Ends the control at the point just served, and refuses a point behind the train.
    if (stopDistance(location) < 5.0) isActive = false;
}

void Tasc::onDoorOpen(int brakeNotches) {
    if (isActive) notch = wrapSub(brakeNotches, 1);
    cancelled = 0;
}

void Tasc::onCancelKey() { cancelled = 1; }

void Tasc::initialize() {
    stopPoint = 0;
    announcedPoint = 0;
    displayMode = 0;
    displayTens = 10;
    displayUnits = 10;
}

double Tasc::stopDistance(double location) const {
    return isActive ? static_cast<double>(stopPoint) - location : 0.0;
}

void Tasc::step(const VehicleState& vs, const FrameCounter& frame, double patternLimitTenths,
                bool atoArmed) {
    if (cancelled != 0) {
        notch = 0;
        return;
    }
    const double v = vs.speed;
    const int t = vs.time;
    // The intervals vary with the clock so that the corrections do not fall into step with
    // the train's own response. The remainder is taken non-negative: a signed one could make
    // the interval 0 for a clock before midnight.
    std::uint32_t interval = 0;
    double k = 0.0;  // deceleration of the first notch, km/h/s
    double e = 0.0;  // margin divisor
    int floor = 0;   // a notch below this is released straight to 0
    if (v > kHighSpeed) {
        interval = static_cast<std::uint32_t>((nonNegMod(t, 3) + 2) * 30);
        k = 2.3;
        e = notch > 3 ? 10.0 : 5.0;
        floor = 3;
    } else {
        interval = static_cast<std::uint32_t>((nonNegMod(t, 2) + 1) * 30);
        k = 0.8;
        e = 20.0;
        floor = 1;
    }
    if (notch == 0) interval = 1;
    const double decel = vs.acceleration < 0.0 ? -vs.acceleration : kNoDeceleration;
    const double stop = stopDistance(vs.location);

    const bool wasBraking = braking;
    if (wasBraking && v > 0.0) {
        if (frame.value % interval == 0) evaluate(v, stop, k, e, floor, decel, vs.brakeNotches);
        guardPattern(v, patternLimitTenths);
    }
    if (v * v / kDistanceFactor / kStartDeceleration > stop && v > 0.0 && !wasBraking) {
        braking = true;  // the first notch comes from the next frame's evaluation
    }
    if (braking && v < 1.0) notch = kHoldingNotch;
    if (frame.value % kDisplayFrames == 0) updateDisplay(vs.doorsClosed, atoArmed);
}

void Tasc::evaluate(double v, double stop, double k, double e, int floor, double decel,
                    int brakeNotches) {
    const double m = v * v / kDistanceFactor;
    if (m / kOverrunDeceleration > stop && (v > kHighSpeed || overrunFlag)) {
        notch = brakeNotches;
        overrunFlag = true;
    } else if (notch == 0) {
        if (m / k > stop) notch = static_cast<int>(k * 1.5);
        overrunFlag = false;
    } else if (overrunFlag) {
        notch = wrapSub(notch, 4);
        overrunFlag = false;
    } else {
        const double s = m / decel;
        const double r = std::max(v / e, 0.5);
        if (s > stop + r && notch < brakeNotches) {
            ++notch;
        } else if (stop - r > s) {
            notch = notch < floor ? 0 : notch - 1;
        }
    }
}

// Keeps the train under the ATC stop pattern's limit with a margin.
void Tasc::guardPattern(double v, double p) {
    if (p > 100.0 && v > p / 10.0 - 5.0) {
        notch = std::max(notch, 3);
    } else if (p > 75.0 && v > p / 10.0 - 3.0) {
        notch = std::max(notch, 2);
    }
}

void Tasc::updateDisplay(bool doorsClosed, bool atoArmed) {
    if (notch > 0 && doorsClosed && !atoArmed) {
        const std::int64_t twice = 2 * static_cast<std::int64_t>(notch);
        displayMode = 1;
        displayTens = static_cast<int>(twice / 10);
        displayUnits = static_cast<int>(twice % 10);
    } else {
        displayMode = 0;
        displayTens = 10;
        displayUnits = 10;
    }
}

}  // namespace tovrin
