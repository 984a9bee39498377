// Host events between frames: cab keys, horn, doors, signal aspects and beacons, tested and
// decoded here and handed to the devices at once. Their effect on the handle commands shows
// in the next frame.
#include <cstdint>
#include <iterator>

#include "common/numeric.h"
#include "frame/plugin.h"

namespace tovrin {
namespace {

// When a key may act. First-press-only keys ignore the host's auto-repeat and any press made
// while another key is held.
struct KeyRule {
    bool firstPressOnly;
    bool standstill;
    bool brakeAtEb;
    bool reverserNeutral;
    bool monitorIdle;  // no wipe-bar transition under way
};

constexpr KeyRule kKeyRules[] = {
    {false, false, false, false, false},  // 0  key-0 loop
    {true, false, false, false, false},   // 1  panel toggle switch
    {false, false, false, false, false},  // 2  acts on release
    {false, true, true, false, false},    // 3  reset key
    {false, true, true, false, false},    // 4  TASC cancel
    {false, false, false, false, false},  // 5  two-stage sounds
    {false, false, false, false, false},  // 6  two-stage sounds
    {false, true, false, false, false},   // 7  key-7 loop
    {true, false, false, false, false},   // 8  monitor standard page
    {true, false, false, false, false},   // 9  monitor alternate page
    {false, true, true, true, false},     // 10 ATC selection
    {true, false, false, false, false},   // 11 key-11 switch
    {true, true, true, true, true},       // 12 protection switch
    {false, false, false, false, false},  // 13 standstill brake button
    {true, true, false, false, false},    // 14 reverser cut switch
    {true, false, false, false, false},   // 15 key-15 switch
};

// Frames from switching the protection on to the monitor's change of screen.
constexpr std::uint32_t kSwitchScreenDelayFrames = 50;

bool keyMayAct(const Plugin& p, const KeyRule& rule) {
    const VehicleState& v = p.vehicle;
    if (rule.firstPressOnly && p.keyGuard != 0) return false;
    if (rule.standstill && !v.standing()) return false;
    if (rule.brakeAtEb && !v.brakeAtEmergency()) return false;
    if (rule.reverserNeutral && v.reverser != 0) return false;
    if (rule.monitorIdle && p.monitor.transitionBusy != 0) return false;
    return true;
}

}  // namespace

void Plugin::keyDown(int key) {
    // Compared as unsigned: a negative key number is out of range like 16 and above.
    const auto k = static_cast<unsigned>(key);
    if (k < std::size(kKeyRules) && keyMayAct(*this, kKeyRules[k])) {
        ProtectionSupervisor& s = supervisor;
        const VehicleState& v = vehicle;
        switch (k) {
            case 0:
                sounds.key0Loop = kSoundLoop;
                break;
            case 1:
                panelToggleSwitch = 1 - panelToggleSwitch;
                break;
            case 3:  // the reset key
                s.speedCheckAts.release(s.brakeLamp);
                s.patternAts.release(s.brakeLamp);
                vigilance.release();
                s.brakeLamp = 0;
                s.alarmBell = kSoundStop;
                break;
            case 4:
                s.tasc.onCancelKey();
                break;
            case 5:
            case 6:
                sounds.twoStageSounds.onKey(key, v.time);
                break;
            case 7:
                sounds.keyAndEmergencyCues.onKey7Down();
                break;
            case 8:
                monitor.onStandardKey(true, frame);
                break;
            case 9:
                monitor.onAlternateKey(true, frame);
                break;
            case 10:
                s.onSelectKey();
                break;
            case 11:
                cab.key11Switch.press();
                break;
            case 12:
                if (s.onProtectionSwitchKey(frame, v.speed)) {
                    // The monitor fills its screen if it shows anything, else clears it.
                    const bool showing = monitor.alternatePage != 0 || (monitor.wipeBar & 1u) != 0;
                    monitor.requestScreenChange(
                        showing ? TrainInfoMonitor::kFill : TrainInfoMonitor::kClear,
                        kSwitchScreenDelayFrames, frame);
                }
                break;
            case 13:
                cab.standstillButton.down();
                break;
            case 14:
                cab.reverserCut.press();
                break;
            case 15:
                key15Switch.press();
                break;
            default:
                break;
        }
    }
    keyGuard = wrapAdd(keyGuard, 1);
}

void Plugin::keyUp(int key) {
    switch (static_cast<unsigned>(key)) {
        case 0:
            sounds.key0Loop = kSoundStop;
            break;
        case 2:
            vigilance.acknowledge(vehicle.time);
            break;
        case 7:
            sounds.keyAndEmergencyCues.onKey7Up(vehicle.standing());
            break;
        case 13:
            cab.standstillButton.up();
            break;
        default:
            break;
    }
    // Any release, of any key, re-arms the first-press-only keys.
    keyGuard = 0;
}

void Plugin::hornBlow(int type) {
    if (type == 0 || type == 1) vigilance.acknowledge(vehicle.time);
}

void Plugin::doorOpen() {
    log.logLocation("open,", vehicle.location);
    vehicle.doorsClosed = false;
    monitor.onDoorOpen(frame);
    supervisor.onDoorOpen(vehicle.brakeNotches);
}

void Plugin::doorClose() {
    log.logLocation("close,", vehicle.location);
    vehicle.doorsClosed = true;
    monitor.onDoorClose(vehicle);
    sounds.doorChime.onDoorClose(vehicle.location, vehicle.time);
    supervisor.onDoorClose(vehicle.location);
}

void Plugin::setSignal(int signal) {
    ProtectionSupervisor& s = supervisor;
    s.patternAts.setAspect(signal);
    s.patternAts.recomputeTarget();
    // The ATC always keeps the aspect but takes its code only while it alone is in charge.
    s.atc.signalAspect = signal;
    if (vehicle.standing()) s.ato.onSignal(Atc::codeSpeed(signal));
    if (s.activeSystems == kSystemAtc) s.atc.applyCode(true, s.activeSystems);
}

void Plugin::setBeaconData(const BeaconData& beacon) {
    log.logBeacon(vehicle.location, beacon.type, beacon.optional);
    ProtectionSupervisor& s = supervisor;
    const double speed = vehicle.speed;
    switch (beacon.type) {
        case 1: {
            // Chime delay in ms in the last four digits, its place in metres in the rest.
            const DecimalSplit d = splitDecimal(beacon.optional, 10000);
            sounds.doorChime.onBeacon(d.remainder, d.quotient);
            break;
        }
        case 2:
        case 3:
            monitor.number.onBeacon(beacon.type, beacon.optional);
            break;
        case 4: {
            // Code in the last two digits, reference position in metres in the rest.
            const DecimalSplit d = splitDecimal(beacon.optional, 100);
            s.patternAts.addRestriction(d.remainder, d.quotient);
            break;
        }
        case 5:
            s.patternAts.setDefaultSpeed(beacon.optional);
            break;
        case 7:
            s.atc.onBeacon(beacon.type, beacon.optional, beacon.signal, speed);
            break;
        case 22:
            s.patternAts.setTargetDistance(static_cast<double>(beacon.distance));
            s.patternAts.shiftCode(beacon.optional);
            s.patternAts.recomputeTarget();
            break;
        case 31:
            s.atc.onBeacon(beacon.type, beacon.optional, beacon.signal, speed);
            s.ato.onSignalBeacon(beacon.signal, static_cast<double>(beacon.distance),
                                 Atc::codeSpeed(beacon.signal));
            break;
        case 40:
        case 41:
        case 42:
            s.speedCheckAts.onCheckSpeedBeacon(beacon.type, beacon.signal, s.alarmLamp);
            break;
        case 43:
            s.speedCheckAts.onStopAspectBeacon(beacon.signal, s.alarmLamp);
            break;
        case 53:
            monitor.distance.onBeacon(beacon.optional);
            break;
        case 54:
            if (!vehicle.standing()) sounds.haltChimes.onBeacon54();
            break;
        case 55:
            if (!vehicle.standing()) {
                sounds.haltChimes.arm(0, vehicle.location);
                monitor.onHaltBeacon(beacon.optional, vehicle.location);
            }
            break;
        case 60:
            // Each check tests the systems in charge afresh.
            if ((s.activeSystems & kSystemSpeedCheckAts) != 0) {
                s.speedCheckAts.onSpeedCheckBeacon(beacon.optional, speed, s.alarmLamp);
            }
            if ((s.activeSystems & kSystemPatternAts) != 0) {
                s.patternAts.onSpeedCheckBeacon(beacon.optional, speed, s.alarmLamp);
            }
            break;
        case 70:
            monitor.onStationBeacon(beacon.optional);
            break;
        case 100:
            s.onModeBeacon(beacon.optional, speed);
            break;
        case 120:
            s.ato.onPermitBeacon(beacon.optional);
            break;
        case 200:
        case 201:
            s.onStopBeacon(beacon.type, beacon.optional);
            break;
        default:
            break;  // types the line does not use, and anything out of range
    }
}

}  // namespace tovrin
