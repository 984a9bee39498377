#include "workload.h"

#include "frame/output_writer.h"

namespace tovrin::perf {
namespace {

constexpr VehicleSpec kSpec{8, 5, 0, 0, 10};  // 8 service notches, 5 power notches, 10 cars
constexpr int kEmergencyNotch = 9;

void pressKey(Plugin& p, int key) {
    p.keyDown(key);
    p.keyUp(key);
}

void beacon(Plugin& p, int type, int optional, int signal = 0, float distance = 0.0f) {
    p.setBeaconData(BeaconData{type, signal, distance, optional});
}

}  // namespace

const char* scenarioName(Scenario s) {
    switch (s) {
        case Scenario::PatternAts:
            return "pattern ATS in charge";
        case Scenario::SpeedCheckAts:
            return "speed-check ATS in charge";
        case Scenario::Everything:
            break;
    }
    return "everything at work";
}

Workload::Workload(Scenario s) : scenario(s) {
    panel.fill(0);
    sound.fill(0);
    in.time = 36000000;  // 10:00
    in.location = 1000.0;
    in.mrPressure = 800.0f;
    in.bcPressure = 0.0f;
    // A triangle between two speeds over the profile: the train keeps crossing the limits of
    // the system in charge (and the ATO keeps regulating), with no standstill in between.
    const double low = s == Scenario::PatternAts ? 50.0 : 60.0;
    const double high = low + 20.0;
    for (std::size_t i = 0; i < kProfileLength; ++i) {
        const double phase = static_cast<double>(i) / kProfileLength;
        const double tri = phase < 0.5 ? phase * 2.0 : (1.0 - phase) * 2.0;
        profile_[i] = sampleAt(low + (high - low) * tri);
    }
    switch (s) {
        case Scenario::PatternAts:
            setUpPatternAts();
            break;
        case Scenario::SpeedCheckAts:
            setUpSpeedCheckAts();
            break;
        case Scenario::Everything:
            setUpEverything();
            break;
    }
    driverActions();
}

// Default settings, doors closed, reverser forward, brake released: the pattern ATS in
// charge, as at the start of a run on an ordinary line.
void Workload::startWithDefaults() {
    Plugin& p = plugin;
    PluginConfig c = PluginConfig::defaults();
    c.developerDebug = 0;
    p.applyConfig(c);
    p.setVehicleSpec(kSpec);
    p.initialize();
    p.doorClose();
    p.setReverser(1);
    p.setBrake(0);
}

void Workload::setUpPatternAts() {
    startWithDefaults();
    Plugin& p = plugin;
    p.setSignal(4);
    for (int i = 0; i < 120; ++i) step(profile_[0].speed * i / 120.0);
    // Four restrictions starting 270 to 300 m ahead; the 60 km/h one, furthest on, holds the
    // list limit once passed, so the alarm and the brake keep working as the speed swings.
    const int here = static_cast<int>(in.location);
    beacon(p, 4, (here - 30) * 100 + 16);
    beacon(p, 4, (here - 20) * 100 + 17);
    beacon(p, 4, (here - 10) * 100 + 18);
    beacon(p, 4, here * 100 + 12);
    targetPoint();
    for (int i = 0; i < 10; ++i) step(profile_[0]);
}

void Workload::setUpSpeedCheckAts() {
    startWithDefaults();
    Plugin& p = plugin;
    beacon(p, 100, 0);
    for (int i = 0; i < 240; ++i) step(profile_[0].speed * i / 240.0);
    beacon(p, 42, 0, 3);  // check speed 75 km/h
    step(profile_[0]);
}

void Workload::setUpEverything() {
    Plugin& p = plugin;
    PluginConfig c = PluginConfig::defaults();
    c.hoanInitialState = 1;
    c.hoanEnableAtc = 1;
    c.hoanEnableAto = 1;
    c.hoanEnableTasc = 1;
    c.monitorType = 1;
    c.monitorHaltMode = 1;
    c.ebEnabled = 1;
    c.tendoEnabled = 1;
    c.tendoBrake = 3;
    c.vehiclePrsDecrease = 1;
    for (int i = 0; i < 6; ++i) c.kaijiFullStep[i] = 20 + 10 * i;
    c.developerDebug = 0;
    p.applyConfig(c);
    p.setVehicleSpec(kSpec);
    p.initialize();

    // At a standstill, brake at the emergency notch, reverser neutral: the line asks for the
    // ATC and the driver selects it, so the ATC is alone in charge.
    p.setReverser(0);
    p.setBrake(kEmergencyNotch);
    step(0.0);
    beacon(p, 100, 2);
    step(0.0);
    pressKey(p, 10);
    step(0.0);
    p.setSignal(25);  // 75 km/h
    // The ATO may drive from the next door closing; the next signal is announced 5 km ahead;
    // the next stop point lies far beyond the run, so the TASC controls it throughout.
    beacon(p, 120, 1);
    beacon(p, 31, 0, 25, 5000.0f);
    beacon(p, 200, 10 * 1000000 + 1);
    p.doorClose();
    p.setBrake(0);
    p.setReverser(1);
    step(0.0);
    for (int i = 0; i < 240; ++i) step(profile_[0].speed * i / 240.0);
}

void Workload::targetPoint() {
    beacon(plugin, 22, 4, 0, 600.0f);
    beacon(plugin, 22, 5, 0, 600.0f);
}

void Workload::driverActions() {
    // A handle movement every 64 s: the vigilance warning (due 60 s after the last one) rings
    // for 4 s and is acknowledged before it can brake.
    if (steadyFrames_ % 4000 == 0) plugin.setPower(0);
    if (scenario == Scenario::PatternAts) {
        // A signal section every 2048 frames (about 550 m): the pattern to its 45 km/h
        // target falls towards the end and catches the train.
        if (steadyFrames_ % 2048 == 0) targetPoint();
    }
    if (scenario != Scenario::Everything) return;
    // Keep the monitor's wipe bar moving in every frame: as soon as one transition ends the
    // next starts, a sweep to the alternate page and a fill back to the standard page.
    TrainInfoMonitor& m = plugin.monitor;
    if (m.transitionCode == TrainInfoMonitor::kNoTransition) {
        m.requestScreenChange(
            m.alternatePage != 0 ? TrainInfoMonitor::kFill : TrainInfoMonitor::kSweep, 0,
            plugin.frame);
    }
}

HandleCommand Workload::frame() {
    const HandleCommand c = step(profile_[steadyFrames_ % kProfileLength]);
    ++steadyFrames_;
    driverActions();
    return c;
}

Workload::Sample Workload::sampleAt(double speed) {
    return Sample{static_cast<float>(speed), speed / 3.6 * kFrameMs / 1000.0};
}

HandleCommand Workload::step(const Sample& s) {
    in.time += kFrameMs;
    in.location += s.advance;
    in.speed = s.speed;
    return plugin.elapse(in, panel.data(), sound.data());
}

void Workload::writeOutputsOnly() {
    writePanel(plugin, panel.data());
    writeSound(plugin, sound.data());
}

std::vector<std::string> Workload::idleDevices() const {
    std::vector<std::string> idle;
    const Plugin& p = plugin;
    const ProtectionSupervisor& s = p.supervisor;
    if (p.log.enabled()) idle.emplace_back("debug log is on");
    if (p.vigilance.emergencyBrake) idle.emplace_back("vigilance device holds the brake");
    if (p.config.ebEnabled == 0 || p.vigilance.warningDue == 0) {
        idle.emplace_back("vigilance device not watching");
    }
    if (scenario == Scenario::PatternAts) {
        if (s.activeSystems != kSystemPatternAts) idle.emplace_back("pattern ATS not in charge");
        // The base entry and the four restrictions of the set-up.
        if (s.patternAts.restrictionStarts.size() != 5) {
            idle.emplace_back("pattern ATS restrictions not registered");
        }
        if (s.patternAts.latestCode != 5) idle.emplace_back("pattern ATS target not set");
        return idle;
    }
    if (scenario == Scenario::SpeedCheckAts) {
        if (s.activeSystems != kSystemSpeedCheckAts) {
            idle.emplace_back("speed-check ATS not in charge");
        }
        if (s.speedCheckAts.checkSpeed != 75.0) idle.emplace_back("check speed not set");
        return idle;
    }
    if (s.activeSystems != kSystemAtc) idle.emplace_back("ATC not alone in charge");
    if (s.atc.invalidCode != 0 || s.atc.currentLimit != 75.0) {
        idle.emplace_back("ATC not on the 75 km/h code");
    }
    if (!s.ato.armed) idle.emplace_back("ATO not armed");
    if (!s.tasc.isActive) idle.emplace_back("TASC not active");
    if (p.config.monitorType != 1) idle.emplace_back("monitor not type 1");
    if (p.monitor.transitionCode == TrainInfoMonitor::kNoTransition) {
        idle.emplace_back("monitor not animating");
    }
    if (p.config.tendoEnabled == 0) idle.emplace_back("roll-away brake disabled");
    return idle;
}

}  // namespace tovrin::perf
