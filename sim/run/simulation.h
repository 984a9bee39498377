// The host side of a run: drives the plug-in through a scenario frame by frame, in the order
// a host calls it, moving the train by the commands it returns.
#pragma once

#include <cstdint>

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

struct SimOptions {
    bool keepSamples = true;            // keep a sample of every frame for the charts
    FrameObserver* observer = nullptr;  // told about every frame (the trace writer)
};

// Runs the scenario against a plug-in that has been loaded and has answered its version
// (SetVehicleSpec and Initialize are called here).
RunResult simulate(const Scenario& scenario, const host::PluginLibrary& plugin,
                   const SimOptions& options = {});

}  // namespace tovrin::sim
