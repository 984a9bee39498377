// A Plugin driven in-process like a host drives the library, with a fixed random seed.
#pragma once

#include <array>

#include "frame/plugin.h"

namespace tovrin::test {

inline constexpr int kSentinel = -777;

struct Rig {
    explicit Rig(PluginConfig config = PluginConfig::defaults(), VehicleSpec spec = {8, 5, 0, 0, 6});

    // One Elapse with the given speed; time advances by stepMs, location by the distance run.
    HandleCommand frame(double speed = 0.0, int stepMs = 100);
    // n frames at a constant speed; returns the last commands.
    HandleCommand frames(int n, double speed = 0.0, int stepMs = 100);

    // Doors closed, reverser forward, brake released: ready to drive.
    void readyToDrive();

    Plugin p{12345u};
    VehicleStateIn in{};
    std::array<int, 256> panel{};
    std::array<int, 256> sound{};
};

}  // namespace tovrin::test
