#include "protection/protection_supervisor.h"

#include <cmath>

#include "common/numeric.h"

namespace tovrin {
namespace {

constexpr double kStopLampSteadySpeed = 8.0;  // km/h
// The next-stop lamp blinks again once the train is this close to a code-1 stop point and
// nearly stopped.
constexpr double kStopLampNearSpeed = 1.0;     // km/h
constexpr double kStopLampNearDistance = 1.0;  // m

}  // namespace

void ProtectionSupervisor::onVehicleSpec(double speed) {
    protectionMode = 1;
    if (!settings.startOn) {
        // Nothing in charge: the emergency brake holds until the driver works the switch.
        activeSystems = 0;
        atc.reset();
        protectionSwitch.position = 0;
    } else {
        applyMode(speed);
        protectionSwitch.position = 2;
    }
}

void ProtectionSupervisor::onInitialize() {
    atc.clear();
    patternAts.reset();
    ato.initialize();
    tasc.initialize();
    alarmBell = kSoundStop;
}

void ProtectionSupervisor::applyMode(double speed) {
    switch (protectionMode) {
        case 0:
            atc.reset();
            activeSystems = kSystemSpeedCheckAts;
            patternAts.requestChime(speed);
            break;
        case 1:
            atc.reset();
            activeSystems = kSystemPatternAts;
            patternAts.requestChime(speed);
            break;
        case 2:
        case 3:
            // The ATC joins; while an older system is in charge it only stands by.
            if (atcSelect != 2) atc.selection1Lamp = 1;
            activeSystems |= kSystemAtc;
            atc.applyCode(true, activeSystems);
            break;
        default:
            atc.reset();
            activeSystems = kSystemPatternAts;
            break;
    }
}

void ProtectionSupervisor::makeAtcOnlySystem() {
    activeSystems = kSystemAtc;
    atc.applyCode(true, activeSystems);
}

void ProtectionSupervisor::stepAtcSelection() {
    if (!settings.atcEnabled || activeSystems == 0) return;
    ++atcSelect;
    if (atcSelect == 3 || (atcSelect == 2 && settings.metroOnly)) atcSelect = 0;
    switch (atcSelect) {
        case 0:
            atc.reset();
            activeSystems = kSystemPatternAts;
            atc.selection2Lamp = 0;
            selectLampPrimary = 1;
            selectLampSecondary = 0;
            atc.selection1Lamp = 0;
            break;
        case 1:
            makeAtcOnlySystem();
            atc.selection1Lamp = 1;
            atc.selection2Lamp = 0;
            selectLampPrimary = 1;
            selectLampSecondary = 0;
            break;
        default:
            makeAtcOnlySystem();
            atc.selection2Lamp = 1;
            selectLampPrimary = 0;
            selectLampSecondary = 1;
            atc.selection1Lamp = 0;
            break;
    }
}

void ProtectionSupervisor::onSelectKey() {
    stepAtcSelection();
    selectClick.play();
}

void ProtectionSupervisor::onModeBeacon(int optional, double speed) {
    protectionMode = optional;
    if (settings.metroOnly && protectionMode > 2) protectionMode = 2;
    if (!settings.atcEnabled && protectionMode > 1) protectionMode = 1;
    // While the protection is off the mode waits for the switch.
    if (activeSystems != 0) applyMode(speed);
}

bool ProtectionSupervisor::onProtectionSwitchKey(const FrameCounter& frame, double speed) {
    ProtectionSwitch& s = protectionSwitch;
    if (s.position >= 2) {
        // Past the on position every press is ignored; the position stops counting at 3.
        s.position = 3;
        return false;
    }
    ++s.position;
    if (s.position == 1) {
        atc.reset();
        activeSystems = 0;
        s.toOffSound.play();
        return false;
    }
    applyMode(speed);
    switch (protectionMode) {
        case 0:
            speedCheckAts.powerOnStart(frame);
            break;
        case 1:
            patternAts.powerOnStart(frame);
            break;
        case 2:
            stepAtcSelection();
            break;
        case 3:
            stepAtcSelection();
            stepAtcSelection();
            break;
        default:
            break;
    }
    s.toOnSound.play();
    return true;
}

void ProtectionSupervisor::update(const VehicleState& v, const FrameCounter& frame) {
    if ((activeSystems & kSystemSpeedCheckAts) != 0) {
        speedCheckAts.update(v.speed, alarmLamp);
        stepTasc(v, frame);
    }
    if ((activeSystems & kSystemPatternAts) != 0) {
        patternAts.update(v, alarmLamp, brakeLamp);
        stepTasc(v, frame);
    }
    if (activeSystems == kSystemAtc) {
        atc.update(v);
        ato.update(v, frame, atc.currentLimit, atc.patternLimitTenths, tasc.braking, tasc.notch);
        stepTasc(v, frame);
    }
    alarmLoop = alarmLamp != 0 ? kSoundLoop : kSoundStop;
    if (stopLampBlinking) {
        stopLamp = blinkPhase(v.time);
        if (v.speed > kStopLampSteadySpeed) {
            stopLamp = 1;
            stopLampBlinking = false;
        }
    }
    if (tasc.isActive && v.speed < kStopLampNearSpeed && v.acceleration < 0.0 &&
        std::fabs(tasc.stopDistance(v.location)) < kStopLampNearDistance && stopCode == 1) {
        stopLamp = blinkPhase(v.time);
    }
}

// The TASC works under whichever system is in charge; 2 and 4 never run together, so it
// steps at most once per frame.
void ProtectionSupervisor::stepTasc(const VehicleState& v, const FrameCounter& frame) {
    if (tasc.isActive) tasc.step(v, frame, atc.patternLimitTenths, ato.armed);
}

void ProtectionSupervisor::endOfFrame() {
    selectClick.endOfFrame();
    atc.endOfFrame();
    patternAts.endOfFrame();
    protectionSwitch.toOffSound.endOfFrame();
    protectionSwitch.toOnSound.endOfFrame();
}

void ProtectionSupervisor::onStopBeacon(int type, int optional) {
    // The last decimal digit is the code, with the sign of the value. A type-200 beacon's
    // other digits are the TASC's stop point in metres.
    stopCodePending = optional % 10;
    if (type == 200) tasc.setTarget(optional / 10);
}

void ProtectionSupervisor::onDoorClose(double location) {
    stopCode = stopCodePending;
    if (stopCode == 0) {
        // No stop announced: dark, and no blinking left over from a closing before it.
        stopLamp = 0;
        stopLampBlinking = false;
    }
    stopCodePending = 0;
    tasc.onDoorClose(location);
    ato.onDoorClose();
    if (stopLamp == 0 && stopCode != 0) stopLampBlinking = true;
}

void ProtectionSupervisor::onDoorOpen(int brakeNotches) {
    if (stopCode == 1) stopLamp = 0;
    tasc.onDoorOpen(brakeNotches);
}

}  // namespace tovrin
