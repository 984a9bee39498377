// Speed-check ATS: check speeds set by beacons, with a continuous check and a stop check.
#pragma once

#include <cstdint>

#include "common/sound_command.h"
#include "common/vehicle_state.h"

namespace tovrin {

struct SpeedCheckAts {
    // Beacons 40, 41 and 42: a check speed from the aspect the beacon carries.
    void onCheckSpeedBeacon(int type, int signal, int& alarmLamp);
    // Beacon 43: a stop aspect lights the alarm lamp, which suspends the continuous check.
    void onStopAspectBeacon(int signal, int& alarmLamp);
    // Beacon 60, while in charge.
    void onSpeedCheckBeacon(int limit, double speed, int alarmLamp);
    // The continuous check, while in charge.
    void update(double speed, int alarmLamp);
    void release(int& brakeLamp);
    void powerOnStart(const FrameCounter& frame);
    // Every frame, in charge or not; the test rings the ATC bell.
    void runStartupTest(const FrameCounter& frame, int& brakeLamp, PlayOnceState& atcBell);

    double checkSpeed = 130.0;
    std::uint32_t testEndFrame = 0;
    std::uint32_t testStartFrame = 0;
    bool emergencyBrake = false;
    bool serviceBrake = false;
    // The service demand came from a speed-check beacon: only the reset key ends it.
    bool serviceHold = false;
    int savedBrakeLamp = 0;
};

}  // namespace tovrin
