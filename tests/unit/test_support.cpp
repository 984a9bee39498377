/*
 * Implements the test Rig: the constructor configures and initialises the plugin, and each frame
 * advances clock and distance before calling elapse with the rig's panel and sound arrays.
 */
#include "test_support.h"

namespace tovrin::test {

Rig::Rig(PluginConfig config, VehicleSpec spec) {
    panel.fill(kSentinel);
    sound.fill(kSentinel);
    p.applyConfig(config);
    p.setVehicleSpec(spec);
    p.initialize();
    in.time = 36000000;  // 10:00
    in.mrPressure = 800.0f;
}

HandleCommand Rig::frame(double speed, int stepMs) {
    in.time += stepMs;
    // Converts km/h to metres per step: 36 km/h over 100 ms adds 1 m.
    in.location += speed / 3.6 * stepMs / 1000.0;
    in.speed = static_cast<float>(speed);
    return p.elapse(in, panel.data(), sound.data());
}

HandleCommand Rig::frames(int n, double speed, int stepMs) {
    HandleCommand c{};
    for (int i = 0; i < n; ++i) c = frame(speed, stepMs);
    return c;
}

void Rig::readyToDrive() {
    p.doorClose();
    p.setReverser(1);
    p.setBrake(0);
}

}  // namespace tovrin::test
