// Repeatable drives of an in-process Plugin for the frame-cost benchmark, the allocation test
// and the instruction count: a fixed seed, the settings given directly, and a speed profile
// that does not depend on the commands, so every run does the same work.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/plugin.h"

namespace tovrin::perf {

enum class Scenario {
    // Default settings: the pattern ATS in charge with restrictions and a target point ahead.
    PatternAts,
    // Default settings, a mode beacon puts the speed-check ATS in charge; a 75 km/h check
    // speed that the train keeps crossing.
    SpeedCheckAts,
    // The ATC alone in charge with the ATO and the TASC active, the monitor (type 1)
    // animating, the vigilance device and the roll-away brake enabled, debug log off.
    Everything,
};

const char* scenarioName(Scenario s);

class Workload {
public:
    // Builds the plug-in, applies the settings and drives it into the scenario's steady state.
    explicit Workload(Scenario s);

    // One steady frame: one Elapse, then the host events due before the next one (the
    // driver's periodic actions). Allocates nothing itself.
    HandleCommand frame();

    // The floor: only the panel and sound writers, writing the same entries Elapse writes.
    void writeOutputsOnly();

    // The devices the scenario is meant to keep at work that are not; empty when all are.
    // Checked by the benchmark and the tests so that a figure means what it says.
    std::vector<std::string> idleDevices() const;

    Scenario scenario;
    Plugin plugin{0x5eed1234u};
    VehicleStateIn in{};
    std::array<int, 256> panel{};
    std::array<int, 256> sound{};

private:
    void startWithDefaults();
    void setUpPatternAts();
    void setUpSpeedCheckAts();
    void setUpEverything();
    // A type-22 beacon pair: a 45 km/h target 580 m ahead.
    void targetPoint();
    // The driver's actions that keep the devices busy; run between frames.
    void driverActions();
    // The host's values for one frame at a speed, worked out before the measured frames so
    // that the measured loop spends nothing on them.
    struct Sample {
        float speed = 0.0f;
        double advance = 0.0;  // metres run in the frame
    };
    static Sample sampleAt(double speed);
    // One Elapse; time and location advance like the host's.
    HandleCommand step(const Sample& s);
    HandleCommand step(double speed) { return step(sampleAt(speed)); }

    static constexpr int kFrameMs = 16;  // about 60 frames per second
    static constexpr std::size_t kProfileLength = 4096;
    std::array<Sample, kProfileLength> profile_{};
    std::uint32_t steadyFrames_ = 0;
};

}  // namespace tovrin::perf
