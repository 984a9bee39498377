#include "protection/speed_check_ats.h"
#include "protection/startup_brake_test.h"

namespace tovrin {
namespace {

// At check speeds up to this one an overspeed brakes to a stop; above it the service brake
// is enough and lets go by itself.
constexpr double kEmergencyRange = 25.0;

}  // namespace

void SpeedCheckAts::onCheckSpeedBeacon(int type, int signal, int& alarmLamp) {
    // Check speed by signal 0 to 4 for types 40, 41, 42; a negative value keeps the speed.
    static constexpr double kKeep = -1.0;
    static constexpr double kSpeeds[3][5] = {
        {kKeep, kKeep, 75.0, 130.0, 130.0},
        {18.0, kKeep, 45.0, 75.0, 130.0},
        {0.0, 25.0, 45.0, 75.0, 130.0},
    };
    if (type < 40 || type > 42) return;
    if (signal == 0 && type == 40) return;  // nothing changes
    if (signal >= 0 && signal <= 4) {
        const double s = kSpeeds[type - 40][signal];
        if (s >= 0.0) checkSpeed = s;
    }
    // A stop aspect leaves the alarm lamp as it was; everything else puts it out.
    if (signal != 0) alarmLamp = 0;
}

void SpeedCheckAts::onStopAspectBeacon(int signal, int& alarmLamp) {
    if (signal == 0) alarmLamp = 1;
}

void SpeedCheckAts::onSpeedCheckBeacon(int limit, double speed, int alarmLamp) {
    if (!(speed > limit)) return;
    if (alarmLamp == 1) {
        emergencyBrake = true;
        serviceBrake = false;
        serviceHold = false;
    } else {
        serviceBrake = true;
        serviceHold = true;
    }
}

void SpeedCheckAts::update(double speed, int alarmLamp) {
    const double v = checkSpeed;
    if (v <= kEmergencyRange) {
        if (speed > v && alarmLamp == 0) emergencyBrake = true;
    } else if (speed > v && alarmLamp == 0) {
        serviceBrake = true;
    } else if (v >= speed && alarmLamp == 0 && !serviceHold) {
        serviceBrake = false;
    }
}

void SpeedCheckAts::release(int& brakeLamp) {
    emergencyBrake = false;
    serviceBrake = false;
    serviceHold = false;
    brakeLamp = 0;
}

void SpeedCheckAts::powerOnStart(const FrameCounter& frame) {
    testStartFrame = frame.after(kBrakeTestStartFrames);
    testEndFrame = frame.after(kBrakeTestEndFrames);
}

void SpeedCheckAts::runStartupTest(const FrameCounter& frame, int& brakeLamp,
                                   PlayOnceState& atcBell) {
    stepStartupBrakeTest(frame, testStartFrame, testEndFrame, savedBrakeLamp, brakeLamp, atcBell);
}

}  // namespace tovrin
