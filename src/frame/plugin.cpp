#include "frame/plugin.h"

#include <cmath>
#include <ctime>

#include "frame/handle_arbitration.h"
#include "frame/numeric.h"
#include "frame/output_writer.h"
#include "platform/platform.h"

namespace tovrin {

Plugin::Plugin() : Plugin(static_cast<std::uint32_t>(std::time(nullptr))) {}

Plugin::Plugin(std::uint32_t randomSeed) : random(randomSeed) {}

void Plugin::setLibraryFolder(const std::string& folder, char separator) {
    configPath = fileBesideLibrary(folder, separator, "Ats.ini");
    logPath = fileBesideLibrary(folder, separator, "debug.log");
}

void Plugin::load() {
    const ConfigReadResult read = readConfig(configPath);
    if (read.message != ConfigMessage::None) {
        const MessageText m = messageText(read.message);
        platform::showErrorMessage(m.text, m.caption);
    }
    applyConfig(read.config);
    log.open(config.developerDebug, logPath);
}

void Plugin::applyConfig(const PluginConfig& c) { config = c; }

void Plugin::setVehicleSpec(const VehicleSpec& spec) {
    supervisor.protectionMode = 1;
    keyGuard = 0;
    vehicle.brakeNotches = spec.brakeNotches;
    vehicle.emergencyNotch = wrapAdd(spec.brakeNotches, 1);
    vehicle.powerNotches = spec.powerNotches;
    vehicle.carCount = spec.carCount;
    frame.start();
}

void Plugin::initialize() {
    log.logLocation("init,", vehicle.location);
    vehicle.speed = 0.0;
}

// One frame, in a fixed order: the commands are decided (step 3) before the protection
// devices look at the frame (step 5), so a demand raised now acts on the next frame's
// commands; the monitor sees the brake command before the roll-away brake may raise it, and
// the brake-air cues see it after.
HandleCommand Plugin::elapse(const VehicleStateIn& in, int* panel, int* sound) {
    takeVehicleValues(in);       // 1
    updateMonitorDoorsClosed();  // 2
    arbitrateHandles(*this);     // 3
    // 4  low-speed cue
    // 5  protection supervisor
    // 6  emergency-while-moving cue
    // 7  monitor update
    // 8  monitor gauges
    // 9  roll-away brake
    // 10 reverser cut
    // 11 constant-speed control
    // 12 first-notch lamp
    // 13 traction lamps
    // 14 start-up tests of the speed-check ATS, then of the pattern ATS
    // 15 brake-air cues
    // 16 vigilance device
    // 17 air noise
    // 18 current-edge cues, door chime, two-stage sounds, halt chimes
    // 19 end-of-frame latches: key-15 switch, sound effects, supervisor, cab state
    writePanel(*this, panel);  // 20
    writeSound(*this, sound);
    frame.advance();        // 21
    return handleCommands;  // 22
}

void Plugin::takeVehicleValues(const VehicleStateIn& in) {
    VehicleState& v = vehicle;
    const double newSpeed = in.speed;
    v.frameDelta = wrapSub(in.time, v.time);
    v.previousPowerHandle = v.powerHandle;
    v.time = in.time;
    v.previousPowerOutput = handleCommands.power;
    v.previousBrakeOutput = handleCommands.brake;
    // A frame without elapsed time (or a host value that is not a number) keeps the last
    // acceleration rather than handing a division by zero to the devices.
    if (v.frameDelta != 0) {
        const double a = (newSpeed - v.speed) / v.frameDelta * 1000.0;
        if (std::isfinite(a)) v.acceleration = a;
    }
    v.location = in.location;
    v.previousCurrent = v.current;
    v.current = in.current;
    v.bcPressure = in.bcPressure;
    v.speed = newSpeed;
    v.mrPressure = in.mrPressure;
}

void Plugin::updateMonitorDoorsClosed() {
    const int a = monitor.alternatePage;
    const int b = monitor.doorsOpenAlternate;
    const int c = monitor.doorsClosedLamp;
    vehicle.monitorDoorsClosed = (b & a) == 0 && (c | a) != 0;
}

void Plugin::setPower(int notch) { vehicle.powerHandle = notch; }

void Plugin::setBrake(int notch) {
    vehicle.brakeHandle = notch;
    if (notch >= vehicle.brakeNotches && vehicle.standing()) supervisor.atc.brakeDemand = 0;
}

void Plugin::setReverser(int position) { vehicle.reverser = position; }

void Plugin::keyDown(int /*key*/) { keyGuard = wrapAdd(keyGuard, 1); }

void Plugin::keyUp(int /*key*/) { keyGuard = 0; }

void Plugin::hornBlow(int /*type*/) {}

void Plugin::doorOpen() {
    log.logLocation("open,", vehicle.location);
    vehicle.doorsClosed = false;
}

void Plugin::doorClose() {
    log.logLocation("close,", vehicle.location);
    vehicle.doorsClosed = true;
}

void Plugin::setSignal(int /*signal*/) {}

void Plugin::setBeaconData(const BeaconData& beacon) {
    log.logBeacon(vehicle.location, beacon.type, beacon.optional);
}

}  // namespace tovrin
