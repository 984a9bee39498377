/*
 * Fixes the frame's reverser, power and brake commands in Plugin::handleCommands and sets
 * monitor.driverFollow alongside them. The steps run in order: clearing the ATO and TASC flags
 * that the settings disable, choosing the reverser, choosing power, then choosing brake through a
 * chain where the first matching rule wins. Last comes the standstill button, which may override
 * power and brake. Power is decided before brake because it reads the brake command left by the
 * previous frame.
 */
#include "frame/handle_arbitration.h"

#include "common/numeric.h"
#include "frame/plugin.h"

namespace tovrin {
namespace {

// Notch commanded after a release from the emergency notch while PrsDecrease acts, whatever
// the vehicle's notch counts.
constexpr int kPrsDecreaseNotch = 4;

// Clearing these flags every frame means that no later rule, here or in the devices, sees an ATO
// or TASC that the settings disable.
void applyEnables(Plugin& p) {
    if (!p.supervisor.settings.atoEnabled) p.supervisor.ato.armed = false;
    if (!p.supervisor.settings.tascEnabled) p.supervisor.tasc.isActive = false;
}

int reverserCommand(const Plugin& p) {
    // The reverser passes through only while the doors are closed and the key-14 cut is inactive;
    // otherwise the command is 0.
    return p.vehicle.doorsClosed && !p.cab.reverserCut.cutActive ? p.vehicle.reverser : 0;
}

void decidePower(Plugin& p) {
    const VehicleState& v = p.vehicle;
    const Ato& ato = p.supervisor.ato;
    if (!v.doorsClosed) {
        p.handleCommands.power = 0;
        p.monitor.driverFollow = 1;
    } else if (ato.armed && ato.notch > 0 && ato.notch > v.powerHandle) {
        p.handleCommands.power = ato.notch;
        p.monitor.driverFollow = 0;
    } else {
        p.monitor.driverFollow = 1;
        // handleCommands.brake still holds the previous frame's command here.
        p.handleCommands.power = p.handleCommands.brake != 0 ? 0 : v.powerHandle;
    }
}

void decideBrake(Plugin& p) {
    const VehicleState& v = p.vehicle;
    ProtectionSupervisor& s = p.supervisor;
    const Atc& atc = s.atc;
    const int d = s.ato.notch;
    const int t = s.tasc.notch;
    // A negative ATO notch is a brake request, and negD is its size as a brake notch. Example: d =
    // -3 gives negD = 3.
    const int negD = wrapSub(0, d);
    int& brake = p.handleCommands.brake;
    int& follow = p.monitor.driverFollow;

    const BrakeAirCues& air = p.sounds.brakeAirCues;
    // This branch comes first, so while it holds, the brake command is 4 even under an ATS or
    // vigilance emergency.
    if (air.emergencyReleaseHold && air.settings.prsDecrease) {
        brake = kPrsDecreaseNotch;
        follow = 1;
    } else if (p.vigilance.emergencyBrake || s.speedCheckAts.emergencyBrake ||
               s.patternAts.emergencyBrake) {
        brake = v.emergencyNotch;
        s.alarmBell = 0;
        // The brake lamp follows blinkPhase of the time, so it changes with time while the
        // emergency holds.
        s.brakeLamp = blinkPhase(v.time);
        follow = 0;
    } else if (atc.brakeDemand == 3 || s.activeSystems == 0 ||
               ((s.activeSystems & kSystemAtc) != 0 && atc.selection1Lamp == 0 &&
                atc.selection2Lamp == 0) ||
               v.brakeHandle == v.emergencyNotch) {
        brake = v.emergencyNotch;
        follow = 0;
    } else if (atc.brakeDemand == 2) {
        brake = v.brakeNotches;
        follow = 0;
    } else if (s.speedCheckAts.serviceBrake || s.patternAts.serviceBrake) {
        brake = v.brakeNotches;
        s.brakeLamp = 1;
        follow = 0;
    } else if (s.tasc.braking && v.brakeHandle < t && negD <= t) {
        // A tie goes to the TASC: both ask for this notch, and the train must get it.
        brake = t;
        follow = p.log.enabled() || s.ato.armed ? 0 : 1;
    } else if (s.ato.armed && d < 0 && v.brakeHandle < negD && t < negD && !v.standing()) {
        brake = negD;
        follow = 0;
    } else if (atc.brakeDemand == 1 && v.brakeHandle < atc.settings.halfBrakeNotch) {
        brake = atc.settings.halfBrakeNotch;
        follow = p.log.enabled() ? 0 : 1;
    } else {
        // This branch leaves driverFollow as decidePower set it.
        brake = v.brakeHandle;
    }
}

// Key 13 held at a standstill overrides whatever the brake rules decided.
void applyStandstillButton(Plugin& p) {
    const VehicleState& v = p.vehicle;
    // The override acts only when pressed is exactly 1 and the train is standing; otherwise the
    // commands decided above stand.
    if (p.cab.standstillButton.pressed != 1 || !v.standing()) return;
    if (v.brakeHandle <= 2) {
        p.handleCommands.power = 0;
        // Example: handle 0 gives brake 5 and handle 2 gives brake 7, with power forced to 0.
        p.handleCommands.brake = v.brakeHandle + 5;
        p.monitor.driverFollow = 1;
    } else if (v.brakeHandle == 3) {
        // At handle 3 the brake becomes 4 and power is left as decided. From handle 4 up, nothing
        // is overridden.
        p.handleCommands.brake = 4;
        p.monitor.driverFollow = 1;
    }
}

}  // namespace

void arbitrateHandles(Plugin& p) {
    applyEnables(p);
    p.handleCommands.reverser = reverserCommand(p);
    decidePower(p);
    decideBrake(p);
    applyStandstillButton(p);
}

}  // namespace tovrin
