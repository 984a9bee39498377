/*
 * Drives one signed notch toward a control speed while armed, using the signal speed and distance
 * announced by beacons. onDoorClose arms only when the permit beacon allowed it. Each update
 * counts the distance down and picks the control speed: the ATC limit far from the point, the
 * announced speed near it, 2 km/h below either. regulate and approachStopPattern then move the
 * notch, mostly on evaluation frames set by evalInterval. Holding rules cut power, the panel
 * digits are refreshed, and the next interval is chosen.
 */
#include "protection/ato.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "common/numeric.h"

namespace tovrin {
namespace {

constexpr double kDistanceFactor = 7.2;  // v² / 7.2 = metres to stop at 1 km/h/s
constexpr double kControlMargin = 2.0;   // km/h kept below the limit or the signal speed
constexpr int kLongWait = 150;           // frames after an idle or a settling evaluation
constexpr int kStopPatternSignal = 35;
constexpr double kStopPatternSpeed = 35.0;
constexpr std::uint32_t kDisplayFrames = 6;

// Keeps the 64-bit notch arithmetic within int range, so a step from an extreme notch cannot
// overflow.
int clampToInt(std::int64_t x) {
    return static_cast<int>(std::clamp<std::int64_t>(x, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// 60 or 90 frames by the parity of the clock; never 0, also for a clock before midnight.
int shortInterval(int tMod2) { return (tMod2 + 2) * 30; }

}  // namespace

void Ato::onSignalBeacon(int signal, double distance, double signalSpeed) {
    announcedDistance = distance;
    beaconSignal = signal;
    announcedSpeed = signalSpeed;
}

void Ato::onPermitBeacon(int optional) { permitted = optional == 1; }

void Ato::onSignal(double signalSpeed) { announcedSpeed = signalSpeed; }

void Ato::onDoorClose() { armed = permitted; }

void Ato::initialize() {
    armed = false;
    permitted = false;
    displayMode = 0;
    displayTens = 10;
    displayUnits = 10;
}

void Ato::powerStep(int powerNotches) {
    // Capped at powerNotches. From a brake notch such as -3 it gives -2, easing the brake rather
    // than jumping to power.
    notch = clampToInt(std::min<std::int64_t>(std::int64_t{notch} + 1, powerNotches));
}

void Ato::brakeStep(int k, int brakeNotches) {
    // Floored at -brakeNotches: notch 2 with k 3 gives -1.
    notch =
        clampToInt(std::max<std::int64_t>(std::int64_t{notch} - k, -std::int64_t{brakeNotches}));
}

// Never crosses into power: -5 with k 4 gives -1, and -2 gives 0.
void Ato::ease(int k) { notch = clampToInt(std::min<std::int64_t>(std::int64_t{notch} + k, 0)); }

void Ato::update(const VehicleState& vs, const FrameCounter& frame, double atcLimit,
                 double patternLimitTenths, bool tascBraking, int tascNotch) {
    if (!armed) {
        // While disarmed only the notch is touched; distance and interval state stay as they were.
        notch = 0;
        return;
    }
    const double v = vs.speed;
    // Always 0 or 1, even for a negative clock.
    const int tMod2 = nonNegMod(vs.time, 2);
    announcedDistance -= v / 3600.0 * vs.frameDelta;
    // Only the first armed frame has a 0 interval.
    if (evalInterval == 0) evalInterval = shortInterval(tMod2);
    const double decel = v > 35.0 ? 2.0 : 3.5;  // km/h/s for the pattern checks
    // evalNow stays set until the end of update, so regulate and approachStopPattern both see the
    // same evaluation.
    if (frame.value % static_cast<std::uint32_t>(evalInterval) == 0) evalNow = true;

    bool longWait = false;
    if (vs.doorsClosed) {
        const double a2 = v * v - announcedSpeed * announcedSpeed;
        // Braking distance to the signal speed at 0.8 km/h/s plus 5 s of running.
        const double approach = std::max(a2 / kDistanceFactor / 0.8 + v / 3.6 * 5.0, 30.0);
        // At 60 km/h toward a 45 km/h signal: 1575 / 7.2 / 0.8 + 83.3 = 356.8 m. Farther out, the
        // ATC limit minus 2 governs; nearer, 43 km/h does.
        controlSpeed = (announcedDistance > approach ? atcLimit : announcedSpeed) - kControlMargin;
        longWait = regulate(vs, decel, tMod2);
        approachStopPattern(vs, tMod2);
    }

    // Holding rules.
    if (vs.previousBrakeOutput != 0 && v == 0.0) notch = 0;
    // Power is cut while the TASC brakes or the stop pattern runs; brake notches are kept.
    if ((tascBraking || patternLimitTenths != 0.0) && notch > 0) notch = 0;

    updateDisplay(vs.doorsClosed, frame, tascNotch);

    if (evalNow) {
        // After an evaluation the next comes in 60 or 90 frames while a notch is held and no long
        // wait was asked for, otherwise in 150.
        evalInterval = notch != 0 && !longWait ? shortInterval(tMod2) : kLongWait;
        evalNow = false;
    }
}

// The speed bands. Returns whether the evaluation asks for the long wait before the next one.
bool Ato::regulate(const VehicleState& vs, double decel, int tMod2) {
    const double v = vs.speed;
    const double a = vs.acceleration;
    const double c = controlSpeed;
    const int np = vs.powerNotches;
    const int nb = vs.brakeNotches;
    // With control 43, far below is under 31 km/h, below is 31 to 36.5, and just below is 36.5 to
    // 43.
    if (v < c - 12.0) {  // far below
        if (!evalNow) return false;
        // Decelerating under a brake heavier than 2 notches: ease by 4 and wait long; otherwise
        // add power.
        if (a < -1.0 && notch < -2) {
            ease(4);
            return true;
        }
        powerStep(np);
        return false;
    }
    if (v < c - 6.5) {  // below
        if (!evalNow) return false;
        if (a > 2.0) {
            brakeStep(1, nb);
            return true;
        }
        if (a < -1.0) {
            if (notch < -2) {
                ease(4);
                return true;
            }
            return false;
        }
        if (a < 0.5) {
            powerStep(np);
            return true;
        }
        return false;
    }
    if (v < c) {  // just below
        if (!evalNow) return false;
        if (a > 1.0) {
            brakeStep(2, nb);
        } else if (a > 0.0) {
            brakeStep(1, nb);
        } else if (a < -1.0) {
            ease(3);
        } else if (a < -0.5) {
            powerStep(np);
        } else {
            notch = 0;
        }
        // Every evaluation in this band asks for the long wait.
        return true;
    }
    // At or above: a heavy brake close to the control speed is first eased to 4 notches.
    if (v < c + 10.0 && notch < -4 && evalNow) {
        notch = -4;
        return false;
    }
    // At 60 km/h toward 43: 1751 / 7.2 = 243.2 m, which is 121.6 m at 2 km/h/s plus 83.3 m run,
    // 204.9 m in all.
    const double b = (v * v - c * c) / kDistanceFactor;  // metres at 1 km/h/s
    const double run = v / 3.6 * 5.0;                    // metres run in 5 s
    // On evaluation frames, unless already decelerating at 2 km/h/s or more, power is cut first;
    // otherwise the brake adds 1 or 2 notches by clock parity.
    if (b / decel + run > announcedDistance) {
        if (evalNow && a > -2.0) {
            if (notch > 0) {
                notch = 0;
            } else {
                brakeStep(1 + tMod2, nb);
            }
        }
    } else if (b / 1.1 + run > announcedDistance) {
        if (notch > 0) {
            notch = 0;
        } else if (evalNow) {
            notch = clampToInt(std::min<std::int64_t>(std::int64_t{notch} + 1 + tMod2, 0));
        }
    }
    return false;
}

// Brakes early before the point where the ATC stop pattern will begin.
void Ato::approachStopPattern(const VehicleState& vs, int tMod2) {
    const double v = vs.speed;
    // At 50 km/h, slowing to 35 km/h at 1.1 km/h/s needs (2500 - 1225) / 7.2 / 1.1 = 161 m.
    const bool near =
        announcedDistance > 0.0 &&
        (v * v - kStopPatternSpeed * kStopPatternSpeed) / kDistanceFactor / 1.1 > announcedDistance;
    if (!((near || v > 30.0) && beaconSignal == kStopPatternSignal)) return;
    // A neutral notch forces an evaluation now, so braking starts this frame.
    if (notch == 0) evalNow = true;
    if (evalNow && vs.acceleration > -1.5) {
        if (notch > 0) {
            notch = 0;
        } else {
            brakeStep(2 + tMod2, vs.brakeNotches);
        }
    }
}

void Ato::updateDisplay(bool doorsClosed, const FrameCounter& frame, int tascNotch) {
    if (!doorsClosed) {
        displayMode = 0;
        displayTens = 10;
        displayUnits = 10;
        return;
    }
    // The digits change only every 6th frame.
    if (frame.value % kDisplayFrames != 0) return;
    std::int64_t shown = 0;
    if (notch > 0) {
        displayMode = 1;
        shown = notch;
    } else if (notch < 0) {
        displayMode = 2;
        // Brake notches show doubled, as do the TASC notches below.
        shown = -2 * std::int64_t{notch};
    } else if (tascNotch > 0) {
        displayMode = 2;
        shown = 2 * std::int64_t{tascNotch};
    } else {
        displayMode = 0;
        displayTens = 10;
        displayUnits = 10;
        // Blank digits are 10.
        return;
    }
    // Notch -7 shows 14: tens 1, units 4.
    displayTens = clampToInt(shown / 10);
    displayUnits = static_cast<int>(shown % 10);
}

}  // namespace tovrin
