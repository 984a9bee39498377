// The host side of a run: drives the plug-in through a scenario frame by frame, in the order
// a host calls it, moving the train by the commands it returns.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "plugin_library.h"
#include "run/run_result.h"
#include "run/train_dynamics.h"
#include "scenario/scenario.h"

namespace tovrin::sim {

// Everything known about one frame right after its Elapse.
struct FrameView {
    std::uint64_t frame;
    std::int32_t timeMs;
    const TrainState& train;
    int powerHandle;
    int brakeHandle;
    int reverserHandle;
    bool doorsClosed;
    HandleCommand command;
    const int* panel;  // 256 entries
    const int* sound;  // 256 entries
};

class FrameObserver {
  public:
    virtual ~FrameObserver() = default;
    virtual void onFrame(const FrameView& frame) = 0;
};

// A panel or sound entry to read at one frame: the first at or after a run time, or the first
// whose front is at or past a location.
struct ValueProbe {
    bool sound = false;
    int index = 0;
    std::optional<std::int32_t> atRunMs;
    std::optional<double> location;
};

// A stretch of the line over which the highest speed is wanted.
struct SpeedStretch {
    double from = 0.0;
    double to = 0.0;
};

// How far a run has come, published every few thousand frames for a progress display on
// another thread.
struct RunProgress {
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::int32_t> timeMs{0};
    std::atomic<double> location{0.0};
};

struct SimOptions {
    bool keepSamples = true;            // keep a sample of every frame for the charts
    FrameObserver* observer = nullptr;  // told about every frame (the trace writer)
    // Measured only when asked for, so that a run without expectations costs nothing more.
    std::vector<ValueProbe> probes;
    std::vector<SpeedStretch> speedStretches;
    RunProgress* progress = nullptr;
};

// Runs the scenario against a plug-in that has been loaded and has answered its version
// (SetVehicleSpec and Initialize are called here).
RunResult simulate(const Scenario& scenario, const host::PluginLibrary& plugin,
                   const SimOptions& options = {});

}  // namespace tovrin::sim
