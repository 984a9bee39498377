#include "frame/plugin.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>

#include "common/numeric.h"
#include "common/sound_command.h"
#include "frame/handle_arbitration.h"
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

// Each device's settings are made here, once: the devices never see the file's keys. The
// range rules of the table have already been applied to c.
void Plugin::applyConfig(const PluginConfig& c) {
    config = c;
    ProtectionSupervisor::Settings& protection = supervisor.settings;
    protection.startOn = c.hoanInitialState != 0;
    protection.atcEnabled = c.hoanEnableAtc != 0;
    protection.metroOnly = c.atcMetroOnly == 1;
    protection.atoEnabled = c.hoanEnableAto == 1;
    protection.tascEnabled = c.hoanEnableTasc == 1;
    supervisor.atc.settings.halfBrakeNotch = c.atcHalfBrake;
    monitor.settings = {c.monitorType, c.monitorDigitalAm, c.monitorUnitOfDistance};
    monitor.tendo.settings = {c.tendoEnabled != 0, c.tendoBrake};
    std::copy(std::begin(c.kaijiFullStep), std::end(c.kaijiFullStep),
              std::begin(cab.tractionLamps.settings.fullStep));
    sounds.brakeAirCues.settings = {c.vehicleLeverDelay, c.vehiclePrsDecrease != 0};
    sounds.haltChimes.settings.enabled = c.monitorHaltMode != 0;
    vigilance.settings.enabled = c.ebEnabled != 0;
}

// The watch must outlast the warning, or an unanswered warning would never brake.
static_assert(EbVigilance::Settings{}.watchMs > EbVigilance::Settings{}.warningMs);

void Plugin::setVehicleSpec(const VehicleSpec& spec) {
    supervisor.protectionMode = 1;
    keyGuard = 0;
    // Start-up of the equipment by Hoan.InitialState: the protection first, then the
    // monitor's start-up page and the key-15 switch.
    supervisor.onVehicleSpec(vehicle.speed);
    const bool startOn = supervisor.settings.startOn;
    if (startOn) {
        monitor.onStandardKey(false, frame);
    } else {
        monitor.onAlternateKey(false, frame);
    }
    key15Switch.state = startOn ? 1 : 0;
    vehicle.brakeNotches = std::clamp(spec.brakeNotches, 0, kMaxBrakeNotches);
    vehicle.emergencyNotch = vehicle.brakeNotches + 1;
    vehicle.powerNotches = std::clamp(spec.powerNotches, 0, kMaxPowerNotches);
    vehicle.carCount = spec.carCount;
    frame.start();
}

void Plugin::initialize() {
    log.logLocation("init,", vehicle.location);
    vehicle.speed = 0.0;
    supervisor.onInitialize();
    sounds.onInitialize();
    monitor.onInitialize(frame);
}

// One frame, in a fixed order: the commands are decided (step 3) before the protection
// devices look at the frame (step 5), so a demand raised now acts on the next frame's
// commands; the monitor sees the brake command before the roll-away brake may raise it, and
// the brake-air cues see it after.
HandleCommand Plugin::elapse(const VehicleStateIn& in, int* panel, int* sound) {
    takeVehicleValues(in);       // 1
    updateMonitorDoorsClosed();  // 2
    arbitrateHandles(*this);     // 3
    const VehicleState& v = vehicle;
    const double speedMagnitude = std::fabs(v.speed);
    if (speedMagnitude >= 5.0 && speedMagnitude <= 6.0) sounds.lowSpeedCue.trigger();  // 4
    supervisor.update(v, frame);                                                       // 5
    if (handleCommands.brake == v.emergencyNotch && !v.standing()) {                   // 6
        sounds.keyAndEmergencyCues.onEmergencyMoving();
    }
    monitor.update(handleCommands.brake, handleCommands.power, monitorInputs());  // 7
    monitor.updateGauges(v, frame);                                               // 8
    monitor.tendo.update(v.monitorDoorsClosed, handleCommands.brake);             // 9
    cab.reverserCut.update(v);                                                    // 10
    cab.constantSpeed.update(v, handleCommands.constantSpeed);                    // 11
    cab.firstNotchLamp.update(v);                                                 // 12
    cab.tractionLamps.update(v, supervisor.activeSystems == 0);                   // 13
    ProtectionSupervisor& s = supervisor;                                         // 14
    s.speedCheckAts.runStartupTest(frame, s.brakeLamp, s.atc.bellState);
    s.patternAts.runStartupTest(frame, s.brakeLamp, s.atc.bellState);
    sounds.brakeAirCues.update(handleCommands.brake, v.time, v.brakeNotches);    // 15
    vigilance.update(v.speed, v.time);                                           // 16
    sounds.airNoise.update(in.sapPressure, in.bcPressure, frame.value, random);  // 17
    sounds.currentEdgeCues.update(v.previousCurrent, v.current);                 // 18
    sounds.doorChime.update(v.time);
    sounds.twoStageSounds.update(v.time);
    sounds.haltChimes.update(v.location);
    endOfFrame();              // 19
    writePanel(*this, panel);  // 20
    writeSound(*this, sound);
    frame.advance();        // 21
    return handleCommands;  // 22
}

// The one-shot sounds reach their outputs once, then say "leave unchanged".
void Plugin::endOfFrame() {
    key15Switch.click.endOfFrame();
    sounds.endOfFrame();
    supervisor.endOfFrame();
    cab.endOfFrame();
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

MonitorInputs Plugin::monitorInputs() {
    return {vehicle, frame, supervisor.activeSystems, random, log};
}

void Plugin::updateMonitorDoorsClosed() {
    const int a = monitor.alternatePage;
    const int b = monitor.doorsOpenAlternate;
    const int c = monitor.doorsClosedLamp;
    vehicle.monitorDoorsClosed = (b & a) == 0 && (c | a) != 0;
}

void Plugin::setPower(int notch) {
    vehicle.powerHandle = notch;
    cab.constantSpeed.onPowerHandle(vehicle);
    vigilance.acknowledge(vehicle.time);
}

void Plugin::setBrake(int notch) {
    vehicle.brakeHandle = notch;
    cab.firstNotchLamp.onBrakeHandle(vehicle.time);
    vigilance.acknowledge(vehicle.time);
    supervisor.atc.onBrakeHandle(notch, vehicle.brakeNotches, vehicle.speed);
}

void Plugin::setReverser(int position) { vehicle.reverser = position; }

}  // namespace tovrin
