// Pattern ATS: braking curves to the target point and to the speed restrictions ahead.
#pragma once

#include <cstdint>
#include <vector>

#include "common/sound_command.h"
#include "common/vehicle_state.h"

namespace tovrin {

// Speed in km/h at d metres before a point to be passed at v0 km/h, braking at 2.5 km/h/s.
double brakingCurve(double v0, double d);

struct PatternAts {
    // Working state at the start of a run.
    void reset();
    void setAspect(int a) { aspect = a; }
    // Target speed from the codes of the last two target beacons and the aspect; aspect speed.
    void recomputeTarget();
    // A restriction beacon: kept until the next frame check registers it.
    void addRestriction(int code, int position);
    void setDefaultSpeed(int speed) { defaultSpeed = speed; }
    void setTargetDistance(double distance) { distanceToTarget = distance - 20.0; }
    void shiftCode(int code) {
        previousCode = latestCode;
        latestCode = code;
    }
    // Speed-check beacon: an overspeed brakes until the reset key.
    void onSpeedCheckBeacon(int limit, double speed, int alarmLamp);
    // The frame check, while the pattern ATS is in charge. Writes the supervisor's alarm lamp
    // and, through a release, its brake lamp.
    void update(const VehicleState& v, int& alarmLamp, int& brakeLamp);
    void release(int& brakeLamp);
    void requestChime(double speed) {
        if (speed != 0.0) chime.play();
    }
    void endOfFrame() { chime.endOfFrame(); }
    // Arms the lamp and brake-lamp test run when the protection comes on in this mode.
    void powerOnStart(const FrameCounter& frame);
    // Every frame, in charge or not; the test rings the ATC bell.
    void runStartupTest(const FrameCounter& frame, int& brakeLamp, PlayOnceState& atcBell);

    double targetSpeed = 0.0;
    double patternSpeed = 0.0;
    double signalSpeed = 0.0;
    double listLimit = 0.0;
    double distanceToTarget = 0.0;
    PlayOnceState chime;  // sound 41; its output is what the host sees this frame
    int aspect = 0;
    // Why the service brake was last demanded: 1 restriction list, 2 pattern to the target
    // point, 3 aspect speed, 4 speed-check beacon.
    int brakeReason = 0;
    // Entry 0 is the base entry of the reset and is never examined; the rest follow in the
    // order of registration. Both arrays always have the same length.
    std::vector<double> restrictionStarts;
    double releasePosition = 0.0;
    std::vector<int> restrictionSpeeds;
    std::vector<int> pendingCodes;
    std::vector<int> pendingPositions;  // whole metres along the line
    bool pendingFlag = false;
    std::uint32_t lampOffFrame = 0;
    std::uint32_t testEndFrame = 0;
    std::uint32_t lampOnFrame = 0;
    std::uint32_t testStartFrame = 0;
    int previousCode = 0;
    int latestCode = 0;
    bool patternAlarm = false;
    bool listAlarm = false;
    double defaultSpeed = 0.0;
    bool serviceBrake = false;
    bool emergencyBrake = false;
    int approachAlarm = 0;  // panel 43
    int testLamp = 0;       // panel 42
    int savedBrakeLamp = 0;

  private:
    void registerRestrictions(const VehicleState& v);
};

}  // namespace tovrin
