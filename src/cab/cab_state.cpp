/*
 * Frame-by-frame logic of the cab devices. Each update reads the plug-in's VehicleState and sets
 * lamp or command values, while the onPowerHandle and onBrakeHandle hooks store millisecond
 * deadlines that a later update compares with the clock. Deadlines are computed with wrapAdd and
 * wrapSub, so a clock near the int limit wraps instead of overflowing. CabState::endOfFrame must
 * run after the frame's presses so that each click reaches its output in exactly one frame.
 */
#include "cab/cab_state.h"

#include "common/numeric.h"

namespace tovrin {
namespace {

constexpr double kConstantSpeedMin = 15.0;  // km/h
constexpr int kGestureStepMs = 300;         // longest stop on the notch below full power
constexpr int kEngageDelayMs = 1100;
constexpr int kKeepOnMs = 1500;
constexpr double kCutCurrentMax = 200.0;  // A
constexpr double kFirstNotchMinSpeed = 30.0;
constexpr int kFirstNotchQuietMs = 300;

constexpr int kConstantSpeedOn = 1;
constexpr int kConstantSpeedOff = 2;

}  // namespace

void ReverserCutSwitch::update(const VehicleState& v) {
    const int brake = v.previousBrakeOutput;
    // The cut holds only while the switch is on, and then with any positive brake output, or when
    // coasting with no power output and at most 200 A; a negative brake output clears it.
    cutActive =
        state == 1 &&
        (brake > 0 || (brake == 0 && v.previousPowerOutput == 0 && v.current <= kCutCurrentMax));
}

void ConstantSpeedControl::onPowerHandle(const VehicleState& v) {
    const int h = v.powerHandle;
    const int n = v.powerNotches;
    const int t = v.time;
    // Reaching the notch two below full power schedules engagement 1100 ms later: with 5 power
    // notches, handle 3 at time 10000 sets engageAt to 11100.
    if (h == wrapSub(n, 2)) engageAt = wrapAdd(t, kEngageDelayMs);
    // Stepping down from full power to the notch below opens a 300 ms window; update disarms if
    // the handle stays there past it.
    if (h == wrapSub(n, 1) && v.previousPowerHandle == n) keepOnUntil = wrapAdd(t, kGestureStepMs);
    // Reaching the setting notch from below is not the gesture.
    if (h == wrapSub(n, 2) && v.previousPowerHandle == wrapSub(n, 3)) armed = false;
}

void ConstantSpeedControl::update(const VehicleState& v, int& constantSpeed) {
    const int h = v.powerHandle;
    const int n = v.powerNotches;
    const int t = v.time;
    const double speed = v.speed;
    int c = constantSpeed;
    // The lamp shows the command carried in from the previous frame, before this frame changes it.
    lamp = c == kConstantSpeedOn ? 1 : 0;
    if (v.reverser == 1 && v.previousBrakeOutput == 0) {
        if (speed > kConstantSpeedMin && h == n) {
            armed = true;
        } else if (speed < kConstantSpeedMin) {
            c = kConstantSpeedOff;
        } else if (h == wrapSub(n, 1) && keepOnUntil < t) {
            armed = false;  // stopped too long on the notch below full power
        }
        // Engages only when armed and the engage delay has passed; each engaging frame keeps the
        // command on for another 1500 ms.
        if (h == wrapSub(n, 2) && armed && engageAt < t) {
            c = kConstantSpeedOn;
            keepOnUntil = wrapAdd(t, kKeepOnMs);
        } else if (keepOnUntil < t) {
            c = kConstantSpeedOff;
        }
    } else if (keepOnUntil < t) {
        c = kConstantSpeedOff;
        armed = false;
    }
    constantSpeed = c;
}

void FirstNotchLamp::onBrakeHandle(int time) { quietUntil = wrapAdd(time, kFirstNotchQuietMs); }

void FirstNotchLamp::update(const VehicleState& v) {
    // Written as a negated comparison, so a NaN speed also turns the lamp off.
    if (!(v.speed > kFirstNotchMinSpeed)) {
        lamp = 0;
    } else if (quietUntil < v.time) {
        lamp = v.previousBrakeOutput == 1 ? 1 : 0;
    }
}

void TractionLamps::update(const VehicleState& v, bool noSystemActive) {
    const int(&fullStep)[6] = settings.fullStep;
    doorLamp = noSystemActive ? 0 : (v.doorsClosed ? 1 : 0);
    regenLamp = v.current < 0.0 ? 1 : 0;
    poweringLamp = v.current > 0.0 ? 1 : 0;
    const int p = v.previousPowerOutput;
    // Only power outputs 1 to 6 index the table; any other output leaves the lamp off.
    fullStepLamp = p >= 1 && p <= 6 && v.speed > static_cast<double>(fullStep[p - 1]) ? 1 : 0;
    // Forward gives 0, reverse 1, and any other reverser value 2.
    reverserLamp = v.reverser == 1 ? 0 : (v.reverser == -1 ? 1 : 2);
}

void CabState::endOfFrame() {
    reverserCut.click.endOfFrame();
    standstillButton.pressSound.endOfFrame();
    standstillButton.releaseSound.endOfFrame();
    key11Switch.click.endOfFrame();
}

}  // namespace tovrin
