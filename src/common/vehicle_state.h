// The plug-in's own record of the host's latest values and what is derived from them.
#pragma once

#include <cstdint>

namespace tovrin {

// The most notches the equipment serves: its displays show twice the brake notch, and the
// power notch, in two digits. A vehicle spec beyond these, or below 0, is taken at the nearest
// bound, so that no device computes with a notch count that no vehicle has.
inline constexpr int kMaxBrakeNotches = 49;
inline constexpr int kMaxPowerNotches = 99;

struct VehicleState {
    int brakeNotches = 0;
    int emergencyNotch = 0;
    int powerNotches = 0;
    int carCount = 0;
    bool doorsClosed = false;
    bool monitorDoorsClosed = false;
    int time = 0;
    int frameDelta = 0;
    double speed = 0.0;
    double acceleration = 0.0;
    double location = 0.0;
    int previousPowerOutput = 0;
    int previousBrakeOutput = 0;
    int reverser = 0;
    double current = 0.0;
    double previousCurrent = 0.0;
    double mrPressure = 0.0;
    double bcPressure = 0.0;
    int powerHandle = 0;
    int brakeHandle = 0;
    int previousPowerHandle = 0;

    bool standing() const { return speed == 0.0; }
    bool brakeAtEmergency() const { return brakeHandle == emergencyNotch; }
};

// Count of frames for frame-counted timers: 1 after the vehicle spec, never 0 once running.
struct FrameCounter {
    std::uint32_t value = 0;

    void start() { value = 1; }
    void advance() { value = value == 0xFFFFFFFFu ? 1u : value + 1u; }
    // Deadline N frames from now, skipping 0 so that an armed timer never reads as disarmed.
    std::uint32_t after(std::uint32_t frames) const {
        const std::uint32_t t = value + frames;
        return t < value ? t + 1u : t;
    }
    bool reached(std::uint32_t deadline) const { return deadline != 0 && deadline == value; }
};

}  // namespace tovrin
