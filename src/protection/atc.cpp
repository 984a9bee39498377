/*
 * Turns a cab-signal aspect index into a speed limit, a lamp mask and an aspect class, then
 * compares the speed with that limit each frame to set a brake demand from 0 to 3. applyCode
 * latches the decoded code of signalAspect. For code 35 it also starts a stop pattern with its own
 * distance and a limit in tenths of km/h. update runs either the margin rules with a one-second
 * delay or the pattern rules, then sets both brake lamps from the demand. onBeacon and
 * onBrakeHandle set the advance lamp and release the demand between frames.
 */
#include "protection/atc.h"

#include <cmath>

#include "common/numeric.h"

namespace tovrin {
namespace {

constexpr int kStopPatternCode = 35;
constexpr double kStopPatternStartTenths = 350.0;
constexpr double kStopPatternDistance = 79.0;  // m
constexpr double kCreepLimitTenths = 75.0;     // once the train is down to 5 km/h
constexpr double kLineMargin = 2.0;            // km/h over the limit that counts as over-speed
constexpr double kFullServiceMargin = 7.0;     // km/h over the limit for the full service brake
constexpr int kDemandDelayMs = 1000;

// One bit per 5 km/h: a 45 km/h limit sets bit 9 (512), and 0 km/h sets bit 0.
int maskForLimit(double limit) { return 1 << static_cast<int>(limit / 5.0); }

}  // namespace

AtcCode Atc::decode(int c) {
    if (c >= 10 && c <= 33) {
        // Codes 10 to 27 step by 5 km/h from 0 (code 19 gives 45); codes 28 to 33 all give 90.
        // Only code 10 has class 1.
        const double limit = c >= 28 ? 90.0 : 5.0 * (c - 10);
        return {limit, true, c == 10 ? 1 : 2, maskForLimit(limit)};
    }
    // Code 35 lights no limit lamp; its 35 km/h is replaced by the pattern limit once update runs
    // the pattern.
    if (c == kStopPatternCode) return {35.0, true, 1, 0};
    if (c == 102) return {0.0, true, 1, maskForLimit(0.0)};
    if (c >= 103 && c <= 112) {
        static constexpr double kLimits[] = {15, 25, 45, 55, 65, 75};
        // Codes 103 to 108 take the table in order (105 gives 45); codes 109 to 112 give 90.
        const double limit = c >= 109 ? 90.0 : kLimits[c - 103];
        return {limit, true, 2, maskForLimit(limit)};
    }
    // Invalid codes. Most still light the 0 km/h lamp; these few light none.
    const bool dark = (c >= 0 && c <= 9) || c == 36 || c == 101;
    return {0.0, false, 0, dark ? 0 : maskForLimit(0.0)};
}

double Atc::codeSpeed(int aspect) { return decode(aspect).limit; }

void Atc::applyCode(bool ring, int activeSystems) {
    if (ring) ringBell();
    // The bell rings even when other systems are in charge; only the code latch waits for the ATC
    // alone.
    if (activeSystems != 1) return;
    const int c = signalAspect;
    // A repeated code 35 restarts the pattern at 35.0 km/h and 79 m; any other code ends a running
    // pattern.
    if (c == kStopPatternCode) {
        patternLimitTenths = kStopPatternStartTenths;
        patternActive = 1;
        patternDistance = kStopPatternDistance;
    } else {
        patternActive = 0;
    }
    const AtcCode code = decode(c);
    invalidCode = code.valid ? 0 : 1;
    aspectClass = code.aspectClass;
    currentLimit = code.limit;
    limitMask = code.limitMask;
}

void Atc::update(const VehicleState& v) {
    const double speed = v.speed;
    // With a 45 km/h limit, 47 km/h already counts as over-speed.
    overSpeed = speed >= currentLimit + kLineMargin;
    atEmergencyNotch = v.brakeHandle == v.emergencyNotch;
    if (invalidCode != 0) {
        // An invalid code holds the emergency demand on every frame, whatever the speed.
        brakeDemand = 3;
        patternLimitTenths = 0.0;
    } else if (patternActive == 0) {
        patternLimitTenths = 0.0;
        if (overSpeed != prevOverSpeed) {
            // Crossing the line either way starts from the half brake with a fresh second.
            brakeDemand = 1;
            releaseTime = wrapAdd(v.time, kDemandDelayMs);
        }
        if (overSpeed) {
            // With a 45 km/h limit, demand 2 needs 52 km/h or more once the second has passed.
            if (v.time >= releaseTime && speed >= currentLimit + kFullServiceMargin)
                brakeDemand = 2;
        } else if (v.time >= releaseTime && !atEmergencyNotch) {
            brakeDemand = 0;
        }
    } else {
        // The limit of the previous frame governs this one; the pattern has no margin.
        currentLimit = patternLimitTenths / 10.0;
        // km/h ÷ 3600 × frame time in ms gives metres: 72 km/h over 50 ms runs 1 m.
        patternDistance -= std::fabs(speed) / 3600.0 * v.frameDelta;
        if (speed > currentLimit) {
            brakeDemand = 3;
        } else if (!atEmergencyNotch) {
            brakeDemand = 0;
        }
        // At 5 km/h or less the limit becomes 7.5 km/h and stays there, since 75 tenths is not
        // above 80.
        if (speed <= 5.0) {
            patternLimitTenths = kCreepLimitTenths;
        } else if (patternLimitTenths > 80.0) {
            // At 79 m left: (79 × 0.3125 + 10) × 10 = 346.875 tenths; 0 m gives 100. It stops
            // falling once at 80 tenths or less.
            patternLimitTenths = (patternDistance * 0.3125 + 10.0) * 10.0;
        }
    }
    // The emergency notch lights both lamps.
    serviceBrakeLamp = brakeDemand == 1 || brakeDemand == 2 || atEmergencyNotch ? 1 : 0;
    emergencyBrakeLamp = brakeDemand == 3 || atEmergencyNotch ? 1 : 0;
    // Stored last, so the next frame's comparison sees this frame's state.
    prevOverSpeed = overSpeed;
}

void Atc::reset() {
    selection1Lamp = 0;
    emergencyBrakeLamp = 0;
    serviceBrakeLamp = 0;
    aspectClass = 0;
    limitMask = 0;
    invalidCode = 0;
    // The brake demand is untouched, so a demand survives the lamps going dark.
    clear();
}

void Atc::clear() {
    overSpeed = false;
    prevOverSpeed = false;
    patternActive = 0;
    advanceLamp = 0;
    patternLimitTenths = 0.0;
}

void Atc::onBeacon(int type, int optional, int beaconSignal, double speed) {
    if (type == 7) {
        advanceLamp = optional == 1 ? 1 : 0;
    } else if (type == 31) {
        // A running pattern or a standstill darkens the lamp.
        if (patternActive == 1 || speed == 0.0) {
            advanceLamp = 0;
        } else {
            const bool warn =
                beaconSignal == 35 || beaconSignal == 36 || beaconSignal < signalAspect;
            advanceLamp = warn ? 1 : 0;
        }
    }
}

void Atc::onBrakeHandle(int brakeHandle, int brakeNotches, double speed) {
    // Needs the handle at brakeNotches or beyond and a speed of exactly 0; the next update may
    // raise the demand again.
    if (brakeHandle >= brakeNotches && speed == 0.0) brakeDemand = 0;
}

}  // namespace tovrin
